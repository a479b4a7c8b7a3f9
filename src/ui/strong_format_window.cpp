#include "ui/strong_format_window.h"

#include "age/age_runs.h"
#include "platform/machine_code_page.h"
#include "recover/random_data_hint.h"
#include "text/code_page.h"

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
  OpenDialog1 = std::make_unique<forms::TOpenDialog>(this, "OpenDialog1");
  OpenDialog1->Filter = "*.*";
  // The current directory is where the main window's runs put their working file: the folder
  // of the file chosen last in one of its views, which a choice here must not move.
  const auto row = [this](const char* labelName, const char* caption, const char* editName,
                          const char* accessibleName, int top, int width, TLabel*& label,
                          TEdit*& edit) {
    label = new TLabel(this, labelName, caption);
    label->SetLeftTop(16, top + 4);
    edit = new TEdit(this, editName, accessibleName);
    edit->SetBounds(136, top, width, 24);
    label->SetFocusControl(edit);
  };
  row("Label1", "Input File:", "Edit1", "Input file", 16, 257, Label1, Edit1);
  row("Label2", "Output File:", "Edit2", "Output file", 48, 257, Label2, Edit2);
  row("Label3", "Legacy Password:", "Edit3", "Legacy password", 88, 145, Label3, Edit3);
  row("Label4", "Code Page:", "Edit4", "Code page", 88, 49, Label4, Edit4);
  Label4->SetLeftTop(296, 92);
  Edit4->SetLeftTop(368, 88);
  row("Label5", "Passphrase:", "Edit5", "Passphrase", 128, 257, Label5, Edit5);
  row("Label6", "Verify Passphrase:", "Edit6", "Verify passphrase", 160, 257, Label6, Edit6);
  row("Label7", "Identity File:", "Edit7", "Identity file", 200, 257, Label7, Edit7);
  for (TEdit* box : {Edit3, Edit5, Edit6}) box->SetPasswordChar('*');
  for (TEdit* box : {Edit1, Edit2, Edit7}) box->SetAcceptFileDrops(true);
  Edit4->SetText(std::to_string(kelvane::DefaultCodePage().codePage));
  Button1 = new TButton(this, "Button1", "Browse");
  Button1->SetBounds(408, 16, 65, 25);
  Button2 = new TButton(this, "Button2", "Browse");
  Button2->SetBounds(408, 48, 65, 25);
  Button3 = new TButton(this, "Button3", "Browse");
  Button3->SetBounds(408, 200, 65, 25);
  CheckBox1 = new forms::TCheckBox(this, "CheckBox1", "&Burn the legacy file afterwards");
  CheckBox1->SetBounds(136, 236, 257, 21);
  Button4 = new TButton(this, "Button4", "&Move to Strong Format");
  Button4->SetBounds(16, 272, 153, 33);
  Button5 = new TButton(this, "Button5", "&Encrypt");
  Button5->SetBounds(176, 272, 97, 33);
  Button6 = new TButton(this, "Button6", "&Decrypt");
  Button6->SetBounds(280, 272, 97, 33);
  Button7 = new TButton(this, "Button7", "&Stop");
  Button7->SetBounds(384, 272, 89, 33);
  Button7->SetEnabled(false);
  StatusBar1 = new forms::TStatusBar(this, "StatusBar1");
  StatusBar1->SetBounds(0, 344, 489, 19);
  StatusBar1->SetAlign(forms::TAlign::alBottom);
  ProgressBar1 = new forms::TProgressBar(StatusBar1, "ProgressBar1");
  ProgressBar1->SetAccessibleName("Progress");
  ProgressBar1->SetMax(1000);
  ProgressBar1->SetBounds(0, 0, 150, 13);
  ProgressBar1->SetVisible(false);
  run_ = std::make_unique<WindowRun>(
      this, ProgressBar1, state_,
      WindowRun::Shown{[this](const forms::String& text) { StatusBar1->SetSimpleText(text); },
                       [this](RunPhase phase) { ShowPhase(phase); },
                       {}});

  SetTabOrder({Edit1, Button1, Edit2, Button2, Edit3, Edit4, Edit5, Edit6, Edit7, Button3,
               CheckBox1, Button4, Button5, Button6, Button7});
  Button1->OnClick = [this](forms::TObject*) { Browse(Edit1, "Input File"); };
  Button2->OnClick = [this](forms::TObject*) { Browse(Edit2, "Output File"); };
  Button3->OnClick = [this](forms::TObject*) { Browse(Edit7, "Identity File"); };
  Button4->OnClick = [this](forms::TObject* sender) { Button4Click(sender); };
  Button5->OnClick = [this](forms::TObject* sender) { Button5Click(sender); };
  Button6->OnClick = [this](forms::TObject* sender) { Button6Click(sender); };
  Button7->OnClick = [this](forms::TObject* sender) { Button7Click(sender); };
  OnCloseQuery = [this](forms::TObject* sender, bool& canClose) {
    FormCloseQuery(sender, canClose);
  };
}

void TStrongFormatForm::Browse(TEdit* box, const char* title) {
  if (RunInProgress()) return;
  OpenDialog1->Title = title;
  OpenDialog1->FileName = box->Text();
  if (OpenDialog1->Execute()) box->SetText(OpenDialog1->FileName);
}

// Move to the strong format. The test of a wrong legacy password (data that looks random) needs
// the console's file-type library, so the window leaves it out.
void TStrongFormatForm::Button4Click(forms::TObject*) {
  if (RunInProgress()) return;
  const std::string codePageText = Edit4->Text();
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
  request->input = Edit1->Text();
  request->output = Edit2->Text();
  request->legacyPassword = Edit3->Text();
  request->codePage = codePage;
  request->sealing.passphrase = Edit5->Text();
  request->sealing.passphraseAgain = Edit6->Text();
  request->burn = CheckBox1->Checked();
  // A wrong legacy password decrypts to noise without a word: moved, and the legacy file burned,
  // that would lose the file for good.
  request->looksRandom = kelvane::JudgeRandomBytes;
  StartRun([this, request](RunObserver& observer) {
    return kelvane::AgeRuns(observer, state_).Migrate(*request);
  });
}

void TStrongFormatForm::Button5Click(forms::TObject*) {
  if (RunInProgress()) return;
  auto request = std::make_shared<kelvane::AgeEncryptRequest>();
  request->input = Edit1->Text();
  request->output = Edit2->Text();
  request->sealing.passphrase = Edit5->Text();
  request->sealing.passphraseAgain = Edit6->Text();
  StartRun([this, request](RunObserver& observer) {
    return kelvane::AgeRuns(observer, state_).Encrypt(*request);
  });
}

void TStrongFormatForm::Button6Click(forms::TObject*) {
  if (RunInProgress()) return;
  auto request = std::make_shared<kelvane::AgeDecryptRequest>();
  request->input = Edit1->Text();
  request->output = Edit2->Text();
  request->passphrase = Edit5->Text();
  if (!Edit7->Text().empty()) request->identityFiles = {Edit7->Text()};
  StartRun([this, request](RunObserver& observer) {
    return kelvane::AgeRuns(observer, state_).Decrypt(*request);
  });
}

void TStrongFormatForm::Button7Click(forms::TObject*) {
  if (RunInProgress()) state_.StopRequested = 1;
}

void TStrongFormatForm::StartRun(std::function<RunOutcome(RunObserver&)> run) {
  LockInput(true);
  run_->Start(std::move(run), [this](std::exception_ptr error) { RunEnded(error); });
}

void TStrongFormatForm::RunEnded(std::exception_ptr error) {
  LockInput(false);
  ShowPhase(RunPhase::CipherEnded);
  if (error) forms::Dispatch([error](forms::TObject*) { std::rethrow_exception(error); }, this);
  if (closeWhenDone_) {
    closeWhenDone_ = false;
    Close();
  }
}

void TStrongFormatForm::ShowPhase(RunPhase phase) {
  const bool running = phase != RunPhase::CipherEnded && phase != RunPhase::BurnEnded;
  for (TButton* button : {Button4, Button5, Button6}) button->SetEnabled(!running);
  Button7->SetEnabled(running);
}

// The boxes keep their look but take no typing while a run reads them.
void TStrongFormatForm::LockInput(bool locked) {
  for (TEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7}) box->SetReadOnly(locked);
  CheckBox1->SetEnabled(!locked);
  for (TButton* button : {Button1, Button2, Button3}) button->SetEnabled(!locked);
}

void TStrongFormatForm::FormCloseQuery(forms::TObject*, bool& canClose) {
  if (!RunInProgress()) return;
  // The window goes once the run has stopped, within a chunk.
  canClose = false;
  closeWhenDone_ = true;
  state_.StopRequested = 1;
}
