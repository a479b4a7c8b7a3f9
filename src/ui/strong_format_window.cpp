#include "ui/strong_format_window.h"

#include <tuple>

#include "age/age_runs.h"
#include "platform/machine_code_page.h"
#include "recover/random_data_hint.h"
#include "text/code_page.h"
#include "ui/window_start.h"

using forms::TButton;
using forms::TEdit;
using forms::TLabel;
using kelvane::RunObserver;
using kelvane::RunOutcome;
using kelvane::RunPhase;

TStrongFormatForm* StrongFormatForm = nullptr;

namespace {
constexpr const char* BadCodePage =
    "Error: The code page is a Windows ANSI code page, such as 1252";
}  // namespace

TStrongFormatForm::TStrongFormatForm() : TForm("StrongFormatForm") {
  SetCaption("Strong Format");
  CreateComponents();
  SetPosition(180, 170);
  SetClientSize(489, 363);
}

TStrongFormatForm::~TStrongFormatForm() = default;

void TStrongFormatForm::CreateComponents() {
  FileDialog = std::make_unique<forms::TOpenDialog>(this, "FileDialog");
  FileDialog->Filter = "*.*";
  // A choice here leaves the current folder alone: it is where the main window's runs put their
  // working file, the folder of the file chosen last in one of its views.
  const auto row = [this](const char* labelName, const char* caption, const char* editName,
                          const char* accessibleName, int top, int width, TLabel*& label,
                          TEdit*& edit) {
    label = new TLabel(this, labelName, caption);
    label->SetLeftTop(16, top + 4);
    edit = new TEdit(this, editName, accessibleName);
    edit->SetBounds(136, top, width, 24);
    label->SetFocusControl(edit);
  };
  row("InputLabel", "Input File:", "InputEdit", "Input file", 16, 257, InputLabel, InputEdit);
  row("OutputLabel", "Output File:", "OutputEdit", "Output file", 48, 257, OutputLabel, OutputEdit);
  row("LegacyPasswordLabel", "Legacy Password:", "LegacyPasswordEdit", "Legacy password", 88, 145,
      LegacyPasswordLabel, LegacyPasswordEdit);
  row("CodePageLabel", "Code Page:", "CodePageEdit", "Code page", 88, 49, CodePageLabel,
      CodePageEdit);
  CodePageLabel->SetLeftTop(296, 92);
  CodePageEdit->SetLeftTop(368, 88);
  row("PassphraseLabel", "Passphrase:", "PassphraseEdit", "Passphrase", 128, 257, PassphraseLabel,
      PassphraseEdit);
  row("VerifyPassphraseLabel", "Verify Passphrase:", "VerifyPassphraseEdit", "Verify passphrase",
      160, 257, VerifyPassphraseLabel, VerifyPassphraseEdit);
  row("IdentityLabel", "Identity File:", "IdentityEdit", "Identity file", 200, 257, IdentityLabel,
      IdentityEdit);
  for (TEdit* box : {LegacyPasswordEdit, PassphraseEdit, VerifyPassphraseEdit}) {
    box->SetPasswordChar('*');
  }
  for (TEdit* box : {InputEdit, OutputEdit, IdentityEdit}) box->SetAcceptFileDrops(true);
  CodePageEdit->SetText(std::to_string(kelvane::DefaultCodePage().codePage));
  const auto button = [this](const char* name, const char* caption, int left, int top, int width,
                             int height) {
    auto* made = new TButton(this, name, caption);
    made->SetBounds(left, top, width, height);
    return made;
  };
  InputBrowseButton = button("InputBrowseButton", "Browse", 408, 16, 65, 25);
  OutputBrowseButton = button("OutputBrowseButton", "Browse", 408, 48, 65, 25);
  IdentityBrowseButton = button("IdentityBrowseButton", "Browse", 408, 200, 65, 25);
  BurnCheckBox = new forms::TCheckBox(this, "BurnCheckBox", "&Burn the legacy file afterwards");
  BurnCheckBox->SetBounds(136, 236, 257, 21);
  MoveButton = button("MoveButton", "&Move to Strong Format", 16, 272, 153, 33);
  EncryptButton = button("EncryptButton", "&Encrypt", 176, 272, 97, 33);
  DecryptButton = button("DecryptButton", "&Decrypt", 280, 272, 97, 33);
  StopButton = button("StopButton", "&Stop", 384, 272, 89, 33);
  StopButton->SetEnabled(false);
  std::tie(StatusBar, ProgressBar) = NewStatusLine(this, 344, 489, "StatusBar", "ProgressBar");
  run_ = std::make_unique<WindowRun>(
      this, ProgressBar, state_,
      WindowRun::Shown{[this](const forms::String& text) { StatusBar->SetSimpleText(text); },
                       [this](RunPhase phase) { ShowPhase(phase); },
                       {}});

  SetTabOrder({InputEdit, InputBrowseButton, OutputEdit, OutputBrowseButton, LegacyPasswordEdit,
               CodePageEdit, PassphraseEdit, VerifyPassphraseEdit, IdentityEdit,
               IdentityBrowseButton, BurnCheckBox, MoveButton, EncryptButton, DecryptButton,
               StopButton});
  InputBrowseButton->OnClick = [this](forms::TObject*) { Browse(InputEdit, "Input File"); };
  OutputBrowseButton->OnClick = [this](forms::TObject*) { Browse(OutputEdit, "Output File"); };
  IdentityBrowseButton->OnClick = [this](forms::TObject*) {
    Browse(IdentityEdit, "Identity File");
  };
  MoveButton->OnClick = [this](forms::TObject* sender) { MoveButtonClick(sender); };
  EncryptButton->OnClick = [this](forms::TObject* sender) { EncryptButtonClick(sender); };
  DecryptButton->OnClick = [this](forms::TObject* sender) { DecryptButtonClick(sender); };
  StopButton->OnClick = [this](forms::TObject* sender) { StopButtonClick(sender); };
  // The window goes once the run has stopped, within a chunk.
  OnCloseQuery = [this](forms::TObject*, bool& canClose) { run_->HoldClose(canClose); };
}

void TStrongFormatForm::Browse(TEdit* box, const char* title) {
  if (RunInProgress()) return;
  FileDialog->Title = title;
  FileDialog->FileName = box->Text();
  if (FileDialog->Execute()) box->SetText(FileDialog->FileName);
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
  if (!kelvane::IsAnsiCodePage(codePage)) {
    return forms::MessageDlg(BadCodePage, forms::TMsgDlgType::mtError);
  }
  auto request = std::make_shared<kelvane::MigrateRequest>();
  request->input = InputEdit->Text();
  request->output = OutputEdit->Text();
  request->legacyPassword = LegacyPasswordEdit->Text();
  request->codePage = codePage;
  request->sealing.passphrase = PassphraseEdit->Text();
  request->sealing.passphraseAgain = VerifyPassphraseEdit->Text();
  request->burn = BurnCheckBox->Checked();
  // A wrong legacy password decrypts to noise without a word: moved, and the legacy file burned,
  // that would lose the file for good.
  request->looksRandom = kelvane::JudgeRandomBytes;
  StartRun([this, request](RunObserver& observer) {
    return kelvane::AgeRuns(observer, state_).Migrate(*request);
  });
}

void TStrongFormatForm::EncryptButtonClick(forms::TObject*) {
  if (RunInProgress()) return;
  auto request = std::make_shared<kelvane::AgeEncryptRequest>();
  request->input = InputEdit->Text();
  request->output = OutputEdit->Text();
  request->sealing.passphrase = PassphraseEdit->Text();
  request->sealing.passphraseAgain = VerifyPassphraseEdit->Text();
  StartRun([this, request](RunObserver& observer) {
    return kelvane::AgeRuns(observer, state_).Encrypt(*request);
  });
}

void TStrongFormatForm::DecryptButtonClick(forms::TObject*) {
  if (RunInProgress()) return;
  auto request = std::make_shared<kelvane::AgeDecryptRequest>();
  request->input = InputEdit->Text();
  request->output = OutputEdit->Text();
  request->passphrase = PassphraseEdit->Text();
  if (!IdentityEdit->Text().empty()) request->identityFiles = {IdentityEdit->Text()};
  StartRun([this, request](RunObserver& observer) {
    return kelvane::AgeRuns(observer, state_).Decrypt(*request);
  });
}

void TStrongFormatForm::StopButtonClick(forms::TObject*) { run_->Stop(); }

void TStrongFormatForm::StartRun(std::function<RunOutcome(RunObserver&)> run) {
  LockInput(true);
  run_->Start(std::move(run), [this] {
    LockInput(false);
    ShowPhase(RunPhase::CipherEnded);
  });
}

void TStrongFormatForm::ShowPhase(RunPhase phase) {
  const bool running = phase != RunPhase::CipherEnded && phase != RunPhase::BurnEnded;
  for (TButton* button : {MoveButton, EncryptButton, DecryptButton}) button->SetEnabled(!running);
  StopButton->SetEnabled(running);
}

// The boxes keep their look but take no typing while a run reads them.
void TStrongFormatForm::LockInput(bool locked) {
  for (TEdit* box : {InputEdit, OutputEdit, LegacyPasswordEdit, CodePageEdit, PassphraseEdit,
                     VerifyPassphraseEdit, IdentityEdit}) {
    box->SetReadOnly(locked);
  }
  BurnCheckBox->SetEnabled(!locked);
  for (TButton* button : {InputBrowseButton, OutputBrowseButton, IdentityBrowseButton}) {
    button->SetEnabled(!locked);
  }
}

// ---------------------------------------------------------------------------------------------
// The files the window is opened with: from the command line, a later start, or a drop.

void TStrongFormatForm::OpenFiles(const std::vector<std::string>& files, bool decrypt) {
  if (files.empty()) return;
  const kelvane::StartTarget job =
      decrypt ? kelvane::StartTarget::StrongDecrypt : kelvane::StartTarget::StrongEncrypt;
  InputEdit->SetText(files.front());
  OutputEdit->SetText(kelvane::ProposedOutput(job, files.front()));
  // Another file's passphrase is not this one's.
  for (TEdit* box : {PassphraseEdit, VerifyPassphraseEdit}) box->SetText("");
  SetDefaultButton(decrypt ? DecryptButton : EncryptButton);
  PassphraseEdit->SetFocus();
}
