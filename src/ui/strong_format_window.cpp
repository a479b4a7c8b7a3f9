#include "ui/strong_format_window.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <tuple>

#include "age/age_error.h"
#include "age/age_runs.h"
#include "age/keys.h"
#include "age/recipients.h"
#include "forms/clipboard.h"
#include "platform/machine_code_page.h"
#include "platform/quoted_name.h"
#include "platform/secrets.h"
#include "recover/random_data_hint.h"
#include "text/code_page.h"
#include "ui/window_start.h"

using forms::TButton;
using forms::TEdit;
using forms::TLabel;
using kelvane::BatchFile;
using kelvane::RunObserver;
using kelvane::RunOutcome;
using kelvane::RunPhase;

TStrongFormatForm* StrongFormatForm = nullptr;

namespace {

constexpr const char* BadCodePage =
    "Error: The code page is a Windows ANSI code page, such as 1252";
constexpr const char* kCaption = "Strong Format";
constexpr const char* kSettings = "Kelvane";
// What the window keeps between starts: never a passphrase.
constexpr const char* kArmorSetting = "StrongFormat/Armor";
constexpr const char* kRecipientsFileSetting = "StrongFormat/RecipientsFile";
constexpr const char* kIdentityFilesSetting = "StrongFormat/IdentityFiles";

std::filesystem::path PathOf(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The passphrases of the identity files that a run has asked for.
struct KeyPassphrases {
  // Nothing for a key whose box was cancelled: it is not asked again.
  std::map<std::string, std::optional<std::string>> known;
  ~KeyPassphrases() {
    for (auto& [file, passphrase] : known) {
      if (passphrase) kelvane::WipeString(*passphrase);
    }
  }
};

// A label over the boxes a job uses, saying which job and how.
TLabel* Heading(forms::TForm* form, const char* name, const char* caption, int top) {
  auto* label = new TLabel(form, name, caption);
  label->SetLeftTop(16, top);
  label->SetFont({13, true, forms::clDefault});
  label->SetCaption(caption);  // sized to the bold text
  return label;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(PathOf(path), error);
}

}  // namespace

TStrongFormatForm::TStrongFormatForm() : TForm("StrongFormatForm"), settings_(kSettings) {
  SetCaption(kCaption);
  CreateComponents();
  LoadSettings();
  SetPosition(180, 120);
  SetClientSize(612, 595);
}

TStrongFormatForm::~TStrongFormatForm() {
  SaveSettings();
  EmptySecrets();
}

void TStrongFormatForm::CreateComponents() {
  FileDialog = std::make_unique<forms::TOpenDialog>(this, "FileDialog");
  FileDialog->Filter = "*.*";
  // A choice here leaves the current folder alone: it is where the main window's runs put their
  // working file, the folder of the file chosen last in one of its views.
  OutputDialog = std::make_unique<forms::TSaveDialog>(this, "OutputDialog");
  OutputDialog->Filter = "*.*";
  OutputDialog->Title = "Output File";
  const auto row = [this](const char* labelName, const char* caption, const char* editName,
                          const char* accessibleName, int top, int width, TLabel*& label,
                          TEdit*& edit) {
    label = new TLabel(this, labelName, caption);
    label->SetLeftTop(16, top + 4);
    edit = new TEdit(this, editName, accessibleName);
    edit->SetBounds(136, top, width, 24);
    label->SetFocusControl(edit);
  };
  row("InputLabel", "Input Files:", "InputEdit", "Input files", 16, 388, InputLabel, InputEdit);
  row("OutputLabel", "Output File:", "OutputEdit", "Output file", 48, 388, OutputLabel, OutputEdit);
  MoveUsesLabel =
      Heading(this, "MoveUsesLabel", "Move to Strong Format reads the legacy file with:", 84);
  row("LegacyPasswordLabel", "Legacy Password:", "LegacyPasswordEdit", "Legacy password", 104, 145,
      LegacyPasswordLabel, LegacyPasswordEdit);
  row("CodePageLabel", "Code Page:", "CodePageEdit", "Code page", 104, 49, CodePageLabel,
      CodePageEdit);
  CodePageLabel->SetLeftTop(296, 108);
  CodePageEdit->SetLeftTop(368, 104);
  PassphraseUsesLabel =
      Heading(this, "PassphraseUsesLabel",
              "Move and Encrypt seal with the passphrase; Decrypt opens with it:", 140);
  row("PassphraseLabel", "Passphrase:", "PassphraseEdit", "Passphrase", 160, 257, PassphraseLabel,
      PassphraseEdit);
  row("VerifyPassphraseLabel", "Verify Passphrase:", "VerifyPassphraseEdit", "Verify passphrase",
      192, 257, VerifyPassphraseLabel, VerifyPassphraseEdit);
  for (TEdit* box : {LegacyPasswordEdit, PassphraseEdit, VerifyPassphraseEdit}) {
    box->SetPasswordChar('*');
  }
  CodePageEdit->SetText(std::to_string(kelvane::DefaultCodePage().codePage));
  CreateKeyBoxes();
  for (TEdit* box : {InputEdit, OutputEdit, IdentityEdit, RecipientsFileEdit}) {
    box->SetAcceptFileDrops(true);
  }
  const auto button = [this](const char* name, const char* caption, int left, int top, int width,
                             int height) {
    auto* made = new TButton(this, name, caption);
    made->SetBounds(left, top, width, height);
    return made;
  };
  InputBrowseButton = button("InputBrowseButton", "Browse", 531, 16, 65, 25);
  OutputBrowseButton = button("OutputBrowseButton", "Browse", 531, 48, 65, 25);
  RecipientsFileBrowseButton = button("RecipientsFileBrowseButton", "Browse", 531, 320, 65, 25);
  IdentityBrowseButton = button("IdentityBrowseButton", "Browse", 531, 380, 65, 25);
  CopyButton = button("CopyButton", "&Copy", 256, 460, 65, 25);
  NewKeyPairButton = button("NewKeyPairButton", "&New Key Pair...", 136, 460, 113, 25);
  BurnCheckBox = new forms::TCheckBox(this, "BurnCheckBox", "&Burn the legacy file afterwards");
  BurnCheckBox->SetBounds(136, 496, 225, 21);
  ArmorCheckBox = new forms::TCheckBox(this, "ArmorCheckBox", "A&rmor: age files as text");
  ArmorCheckBox->SetBounds(368, 496, 161, 21);
  MoveButton = button("MoveButton", "&Move to Strong Format", 16, 528, 169, 33);
  EncryptButton = button("EncryptButton", "&Encrypt", 193, 528, 129, 33);
  DecryptButton = button("DecryptButton", "&Decrypt", 330, 528, 129, 33);
  StopButton = button("StopButton", "&Stop", 467, 528, 129, 33);
  StopButton->SetEnabled(false);
  std::tie(StatusBar, ProgressBar) = NewStatusLine(this, 576, 612, "StatusBar", "ProgressBar");
  run_ = std::make_unique<WindowRun>(
      this, ProgressBar, state_,
      WindowRun::Shown{[this](const forms::String& text) { StatusBar->SetSimpleText(text); },
                       [this](RunPhase phase) { ShowPhase(phase); },
                       {}});

  SetTabOrder({InputEdit,
               InputBrowseButton,
               OutputEdit,
               OutputBrowseButton,
               LegacyPasswordEdit,
               CodePageEdit,
               PassphraseEdit,
               VerifyPassphraseEdit,
               RecipientsMemo,
               RecipientsFileEdit,
               RecipientsFileBrowseButton,
               IdentityEdit,
               IdentityBrowseButton,
               PublicKeyMemo,
               CopyButton,
               NewKeyPairButton,
               BurnCheckBox,
               ArmorCheckBox,
               MoveButton,
               EncryptButton,
               DecryptButton,
               StopButton});
  InputBrowseButton->OnClick = [this](forms::TObject*) {
    if (Browse(InputEdit, "Input Files", true)) {
      ShowInput(FileDialog->Files, std::nullopt);
      openedJob_.reset();
    }
  };
  // Several inputs go each beside itself: the output box has no say then. For one, the output
  // follows the input until a person changes it.
  InputEdit->OnChange = [this](forms::TObject*) {
    const std::vector<std::string> files = kelvane::FilesInBox(InputEdit->Text());
    const bool one = files.size() <= 1;
    if (!one) OutputEdit->SetText("");
    if (one && (OutputEdit->Text().empty() || OutputEdit->Text() == proposedOutput_)) {
      ProposeOutput(files.empty() ? "" : files.front(), std::nullopt);
    }
    OutputEdit->SetEnabled(one);
    OutputBrowseButton->SetEnabled(one && !RunInProgress());
  };
  OutputBrowseButton->OnClick = [this](forms::TObject*) { BrowseOutput(); };
  RecipientsFileBrowseButton->OnClick = [this](forms::TObject*) {
    Browse(RecipientsFileEdit, "Recipients File", false);
  };
  IdentityBrowseButton->OnClick = [this](forms::TObject*) {
    if (Browse(IdentityEdit, "Identity Files", true)) {
      ShowPublicKeys(kelvane::FilesInBox(IdentityEdit->Text()));
    }
  };
  CopyButton->OnClick = [this](forms::TObject* sender) { CopyButtonClick(sender); };
  NewKeyPairButton->OnClick = [this](forms::TObject* sender) { NewKeyPairButtonClick(sender); };
  MoveButton->OnClick = [this](forms::TObject* sender) { MoveButtonClick(sender); };
  EncryptButton->OnClick = [this](forms::TObject* sender) { EncryptButtonClick(sender); };
  DecryptButton->OnClick = [this](forms::TObject* sender) { DecryptButtonClick(sender); };
  StopButton->OnClick = [this](forms::TObject* sender) { StopButtonClick(sender); };
  // The window goes once the run has stopped, within a chunk; the secrets typed go with it.
  OnCloseQuery = [this](forms::TObject*, bool& canClose) {
    if (run_->HoldClose(canClose)) return;
    SaveSettings();
    EmptySecrets();
  };
}

void TStrongFormatForm::CreateKeyBoxes() {
  const auto labelled = [this](const char* name, const char* caption, int top,
                               forms::TWinControl* control) {
    auto* label = new TLabel(this, name, caption);
    label->SetLeftTop(16, top + 4);
    label->SetFocusControl(control);
    return label;
  };
  RecipientsUsesLabel = Heading(this, "RecipientsUsesLabel",
                                "Encrypt seals to public keys instead, when given:", 228);
  RecipientsMemo = new forms::TMemo(this, "RecipientsMemo");
  RecipientsMemo->SetBounds(136, 248, 460, 65);
  RecipientsMemo->SetReadOnly(false);
  RecipientsMemo->SetAccessibleName("Public keys, one a line");
  RecipientsLabel = labelled("RecipientsLabel", "Public Keys:", 248, RecipientsMemo);
  RecipientsFileEdit = new TEdit(this, "RecipientsFileEdit", "Recipients file");
  RecipientsFileEdit->SetBounds(136, 320, 388, 24);
  RecipientsFileLabel =
      labelled("RecipientsFileLabel", "Recipients File:", 320, RecipientsFileEdit);
  IdentityUsesLabel = Heading(this, "IdentityUsesLabel",
                              "Decrypt opens with identity files instead, when given:", 356);
  IdentityEdit = new TEdit(this, "IdentityEdit", "Identity files");
  IdentityEdit->SetBounds(136, 380, 388, 24);
  IdentityLabel = labelled("IdentityLabel", "Identity Files:", 380, IdentityEdit);
  PublicKeyMemo = new forms::TMemo(this, "PublicKeyMemo");
  PublicKeyMemo->SetBounds(136, 412, 460, 41);
  PublicKeyMemo->SetAccessibleName("Public key");
  PublicKeyLabel = labelled("PublicKeyLabel", "Public Key:", 412, PublicKeyMemo);
  KeyDialog = std::make_unique<forms::TSaveDialog>(this, "KeyDialog");
  KeyDialog->Title = "New Key Pair";
  // The new identity never replaces a file: that could be the only key to files kept elsewhere.
  KeyDialog->OverwritePrompt = false;
}

bool TStrongFormatForm::Browse(TEdit* box, const char* title, bool several) {
  if (RunInProgress()) return false;
  FileDialog->Title = title;
  FileDialog->MultiSelect = several;
  const std::vector<std::string> files = kelvane::FilesInBox(box->Text());
  FileDialog->FileName = files.empty() ? "" : files.front();
  if (!FileDialog->Execute()) return false;
  box->SetText(kelvane::FilesBoxText(FileDialog->Files));
  return true;
}

void TStrongFormatForm::BrowseOutput() {
  if (RunInProgress()) return;
  OutputDialog->FileName = OutputEdit->Text();
  // The window asks again before a run replaces the file: it may have come since.
  if (OutputDialog->Execute()) OutputEdit->SetText(OutputDialog->FileName);
}

void TStrongFormatForm::ShowInput(const std::vector<std::string>& files,
                                  std::optional<bool> decrypt) {
  InputEdit->SetText(kelvane::FilesBoxText(files));
  if (files.size() == 1) ProposeOutput(files.front(), decrypt);
}

// The output proposed follows the job when it is known, else the input's name.
void TStrongFormatForm::ProposeOutput(const std::string& input, std::optional<bool> decrypt) {
  const bool opening = decrypt.value_or(!kelvane::ProposedOutput(input, true).empty());
  proposedOutput_ = kelvane::ProposedOutput(input, opening);
  OutputEdit->SetText(proposedOutput_);
}

void TStrongFormatForm::OpenFiles(const std::vector<std::string>& files, bool decrypt) {
  if (RunInProgress() || files.empty()) return;
  // Explorer starts the program once for each file chosen, so files that come one after another
  // for the same job, before it runs, join those already there.
  std::vector<std::string> all = files;
  if (openedJob_ == decrypt) {
    all = kelvane::FilesInBox(InputEdit->Text());
    for (const std::string& file : files) {
      if (std::find(all.begin(), all.end(), file) == all.end()) all.push_back(file);
    }
  }
  ShowInput(all, decrypt);
  openedJob_ = decrypt;
  // Another file's passphrase is not these files' own.
  EmptySecrets();
  SetDefaultButton(decrypt ? DecryptButton : EncryptButton);
  SetActiveControl(PassphraseEdit);
}

void TStrongFormatForm::ShowPublicKeys(const std::vector<std::string>& identityFiles) {
  PublicKeyMemo->SetLines({});
  if (identityFiles.empty()) return;
  auto lines = std::make_shared<std::vector<forms::String>>();
  StartKeyWork(
      [this, identityFiles, lines](std::string& file) {
        for (const std::string& identityFile : identityFiles) {
          file = identityFile;
          const std::vector<std::string> keys =
              kelvane::PublicKeysOfIdentityFile(file, [this](const std::string& path) {
                std::optional<std::string> answer;
                run_->Synchronize([&] { answer = KeyPassphrase(path); });
                return answer;
              });
          lines->insert(lines->end(), keys.begin(), keys.end());
        }
      },
      [this, lines] { PublicKeyMemo->SetLines(*lines); });
}

void TStrongFormatForm::CopyButtonClick(forms::TObject*) {
  std::string text;
  for (const forms::String& line : PublicKeyMemo->Lines()) {
    if (line.empty()) continue;
    text += (text.empty() ? "" : "\n") + line;
  }
  if (!text.empty()) forms::SetClipboardText(text);
}

void TStrongFormatForm::NewKeyPairButtonClick(forms::TObject*) {
  if (RunInProgress()) return;
  // A new name: the dialog starts at none of the identity files, which it would not replace.
  KeyDialog->FileName = "";
  if (!KeyDialog->Execute()) return;
  const std::string path = KeyDialog->FileName;
  try {
    // Refused before its passphrase is typed twice for nothing.
    kelvane::RefuseExistingKeyFile(path);
  } catch (const std::exception& error) {
    return ShowError(kelvane::FileErrorText(error, path));
  }
  std::optional<std::string> passphrase =
      forms::AskSecret(kCaption, "A passphrase to protect the new key, or none:");
  if (!passphrase) return;
  const kelvane::WipeOnExit wipeFirst(*passphrase);
  if (!passphrase->empty()) {
    std::optional<std::string> again = forms::AskSecret(kCaption, "The passphrase again:");
    if (!again) return;
    const kelvane::WipeOnExit wipeAgain(*again);
    if (*again != *passphrase) return ShowError(kelvane::text::PassphrasesDiffer);
  }
  auto secret = std::make_shared<std::string>(std::move(*passphrase));
  auto recipient = std::make_shared<std::string>();
  StartKeyWork(
      [path, secret, recipient](std::string& file) {
        file = path;
        const kelvane::WipeOnExit wipe(*secret);
        *recipient = kelvane::GenerateIdentity(path, nullptr, *secret);
      },
      [this, path, recipient] {
        PublicKeyMemo->SetLines({*recipient});
        IdentityEdit->SetText(path);
        StatusBar->SetSimpleText("The new key pair is in " + kelvane::QuoteName(path));
        SaveSettings();
      });
}

void TStrongFormatForm::StartKeyWork(std::function<void(std::string& file)> work,
                                     std::function<void()> done) {
  LockInput(true);
  EnableJobs(false);
  auto error = std::make_shared<std::string>();
  run_->Start(
      [work = std::move(work), error](RunObserver&) {
        std::string file;
        try {
          work(file);
        } catch (const std::exception& failure) {
          *error = kelvane::FileErrorText(failure, file);
        }
      },
      [this, error, done = std::move(done)] {
        LockInput(false);
        ShowPhase(RunPhase::CipherEnded);
        if (!error->empty()) return ShowError(*error);
        done();
      });
}

std::vector<BatchFile> TStrongFormatForm::JobFiles(bool decrypt) const {
  const std::vector<std::string> inputs = kelvane::FilesInBox(InputEdit->Text());
  // One path as the box reads it: quoted, as "Copy as path" gives it, or not.
  if (inputs.size() <= 1) {
    return {{inputs.empty() ? InputEdit->Text() : inputs.front(), OutputEdit->Text()}};
  }
  std::vector<BatchFile> files;
  for (const std::string& input : inputs) {
    files.push_back({input, kelvane::ProposedOutput(input, decrypt)});
  }
  return files;
}

std::optional<std::vector<std::string>> TStrongFormatForm::RecipientsInBox() {
  std::string text;
  for (const forms::String& line : RecipientsMemo->Lines()) text += line + "\n";
  try {
    // Refused here, before anything runs, by the line the box shows it on.
    kelvane::age::ParseRecipientLines(text, "Public Keys");
  } catch (const kelvane::age::AgeError& error) {
    ShowError(std::string("Error: In the public keys, ") + error.what());
    return std::nullopt;
  }
  std::vector<std::string> keys;
  kelvane::age::ForEachKeyLine(
      text, [&keys](std::string_view line, std::size_t) { keys.emplace_back(line); });
  return keys;
}

bool TStrongFormatForm::Confirmed(const std::vector<BatchFile>& files, bool burn) {
  std::vector<std::string> replaced;
  for (const BatchFile& file : files) {
    if (Exists(file.output) && !kelvane::SameFile(file.input, file.output)) {
      replaced.push_back(file.output);
    }
  }
  std::string question;
  if (replaced.size() == 1) {
    question = kelvane::QuoteName(replaced.front()) + " already exists.\n";
  } else if (!replaced.empty()) {
    question = "These files already exist:\n";
    for (const std::string& file : replaced) question += file + "\n";
  }
  if (burn) {
    question += files.size() == 1 ? "The legacy file is burned once it is moved.\n"
                                  : "Each legacy file is burned once it is moved.\n";
  }
  if (question.empty()) return true;
  if (!burn) {
    question +=
        replaced.size() == 1 ? "Do you want to replace it?" : "Do you want to replace them?";
  } else {
    question += "Do you want to go on?";
  }
  return forms::AskYesNo(question, kCaption);
}

// Move to the strong format. The test of a wrong legacy password (data that looks random) needs
// the console's file-type library, so the window leaves it out.
void TStrongFormatForm::MoveButtonClick(forms::TObject*) {
  if (RunInProgress()) return;
  const std::string codePageText = CodePageEdit->Text();
  int codePage = 0;
  for (const char digit : codePageText) {
    if (digit < '0' || digit > '9' || codePage > 99999) {
      codePage = 0;
      break;
    }
    codePage = codePage * 10 + (digit - '0');
  }
  if (!kelvane::IsAnsiCodePage(codePage)) return ShowError(BadCodePage);
  const std::vector<BatchFile> files = JobFiles(false);
  const bool burn = BurnCheckBox->Checked();
  if (!Confirmed(files, burn)) return;
  auto request = std::make_shared<kelvane::MigrateRequest>();
  request->legacyPassword = LegacyPasswordEdit->Text();
  request->codePage = codePage;
  request->sealing.passphrase = PassphraseEdit->Text();
  request->sealing.passphraseAgain = VerifyPassphraseEdit->Text();
  request->sealing.armor = ArmorCheckBox->Checked();
  request->burn = burn;
  // A wrong legacy password decrypts to noise without a word: moved, and the legacy file burned,
  // that would lose the file for good.
  request->looksRandom = kelvane::JudgeRandomBytes;
  StartFiles(files, [this, request](RunObserver& observer, const BatchFile& file) {
    request->input = file.input;
    request->output = file.output;
    return kelvane::AgeRuns(observer, state_).Migrate(*request);
  });
}

void TStrongFormatForm::EncryptButtonClick(forms::TObject*) {
  if (RunInProgress()) return;
  std::optional<std::vector<std::string>> recipients = RecipientsInBox();
  if (!recipients) return;
  const std::vector<BatchFile> files = JobFiles(false);
  if (!Confirmed(files, false)) return;
  auto request = std::make_shared<kelvane::AgeEncryptRequest>();
  request->sealing.recipients = std::move(*recipients);
  if (!RecipientsFileEdit->Text().empty()) {
    request->sealing.recipientFiles = {RecipientsFileEdit->Text()};
  }
  request->sealing.passphrase = PassphraseEdit->Text();
  request->sealing.passphraseAgain = VerifyPassphraseEdit->Text();
  request->sealing.armor = ArmorCheckBox->Checked();
  StartFiles(files, [this, request](RunObserver& observer, const BatchFile& file) {
    request->input = file.input;
    request->output = file.output;
    return kelvane::AgeRuns(observer, state_).Encrypt(*request);
  });
}

void TStrongFormatForm::DecryptButtonClick(forms::TObject*) {
  if (RunInProgress()) return;
  const std::vector<BatchFile> files = JobFiles(true);
  if (!Confirmed(files, false)) return;
  auto request = std::make_shared<kelvane::AgeDecryptRequest>();
  request->passphrase = PassphraseEdit->Text();
  request->identityFiles = kelvane::FilesInBox(IdentityEdit->Text());
  // Each key's passphrase is asked once for the whole batch, and goes with the run.
  auto asked = std::make_shared<KeyPassphrases>();
  request->askKeyPassphrase = [this, asked](const std::string& identityFile) {
    const auto known = asked->known.find(identityFile);
    if (known != asked->known.end()) return known->second;
    std::optional<std::string> answer;
    run_->Synchronize([&] { answer = KeyPassphrase(identityFile); });
    asked->known[identityFile] = answer;
    return answer;
  };
  StartFiles(files, [this, request, asked](RunObserver& observer, const BatchFile& file) {
    request->input = file.input;
    request->output = file.output;
    return kelvane::AgeRuns(observer, state_).Decrypt(*request);
  });
}

std::optional<std::string> TStrongFormatForm::KeyPassphrase(const std::string& identityFile) {
  return forms::AskSecret(kCaption,
                          "The passphrase of the key " + kelvane::QuoteName(identityFile) + ":");
}

void TStrongFormatForm::StopButtonClick(forms::TObject*) { run_->Stop(); }

void TStrongFormatForm::StartFiles(std::vector<BatchFile> files, kelvane::FileRun run) {
  openedJob_.reset();
  SaveSettings();
  LockInput(true);
  run_->Start([this, files = std::move(files), run = std::move(run)](
                  RunObserver& observer) { kelvane::RunFiles(observer, state_, files, run); },
              [this] {
                LockInput(false);
                ShowPhase(RunPhase::CipherEnded);
                EmptySecrets();
              });
}

void TStrongFormatForm::ShowPhase(RunPhase phase) {
  const bool running = phase != RunPhase::CipherEnded && phase != RunPhase::BurnEnded;
  EnableJobs(!running);
  StopButton->SetEnabled(running);
}

void TStrongFormatForm::EnableJobs(bool enabled) {
  for (TButton* button : {MoveButton, EncryptButton, DecryptButton, NewKeyPairButton}) {
    button->SetEnabled(enabled);
  }
}

// The boxes keep their look but take no typing while a run reads them.
void TStrongFormatForm::LockInput(bool locked) {
  for (TEdit* box : {InputEdit, OutputEdit, LegacyPasswordEdit, CodePageEdit, PassphraseEdit,
                     VerifyPassphraseEdit, RecipientsFileEdit, IdentityEdit}) {
    box->SetReadOnly(locked);
  }
  RecipientsMemo->SetReadOnly(locked);
  BurnCheckBox->SetEnabled(!locked);
  ArmorCheckBox->SetEnabled(!locked);
  for (TButton* button : {InputBrowseButton, RecipientsFileBrowseButton, IdentityBrowseButton}) {
    button->SetEnabled(!locked);
  }
  OutputBrowseButton->SetEnabled(!locked && OutputEdit->Enabled());
}

void TStrongFormatForm::EmptySecrets() {
  for (TEdit* box : {LegacyPasswordEdit, PassphraseEdit, VerifyPassphraseEdit}) box->SetText("");
}

void TStrongFormatForm::LoadSettings() {
  ArmorCheckBox->SetChecked(settings_.ReadString(kArmorSetting).value_or("") == "1");
  RecipientsFileEdit->SetText(settings_.ReadString(kRecipientsFileSetting).value_or(""));
  IdentityEdit->SetText(settings_.ReadString(kIdentityFilesSetting).value_or(""));
}

// Only what differs from what is kept, an unset value counting as its default: a start that
// changes nothing leaves nothing in the settings place, which the uninstall leaves as it was.
void TStrongFormatForm::SaveSettings() {
  const auto keep = [this](const char* key, const std::string& value, const char* unset) {
    if (settings_.ReadString(key).value_or(unset) != value) settings_.WriteString(key, value);
  };
  keep(kArmorSetting, ArmorCheckBox->Checked() ? "1" : "0", "0");
  keep(kRecipientsFileSetting, RecipientsFileEdit->Text(), "");
  keep(kIdentityFilesSetting, IdentityEdit->Text(), "");
}

// Every error box of the window has the one caption, "Error".
void TStrongFormatForm::ShowError(const std::string& text) {
  forms::MessageDlg(text, forms::TMsgDlgType::mtError);
}
