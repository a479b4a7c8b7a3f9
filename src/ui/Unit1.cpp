#include "ui/Unit1.h"

#include <tuple>

#include "age/age_runs.h"
#include "burn/burner.h"
#include "cipher/password_rule.h"
#include "platform/code_page_encoder.h"
#include "platform/current_folder.h"
#include "platform/quoted_name.h"
#include "platform/secrets.h"
#include "text/utf8.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/recover_window.h"
#include "ui/strong_format_window.h"

using forms::TButton;
using forms::TEdit;
using forms::TLabel;
using kelvane::MessageType;
using kelvane::RunObserver;
using kelvane::RunOutcome;
using kelvane::RunPhase;

TForm1* Form1 = nullptr;

namespace {

namespace text {
constexpr const char* ClosingAfterBurn = "Kelvane will close when the burn has finished";
}  // namespace text

// A file in the strong format decrypted the legacy way would give noise: the Decrypt view refuses
// it, once the checks the run makes first have passed, so that those keep their order.
std::optional<std::string> StrongFormatRefusal(const kelvane::CipherRequest& request) {
  if (request.direction != kelvane::Direction::Decrypt) return std::nullopt;
  if (request.input.empty() || request.output.empty()) return std::nullopt;
  if (kelvane::PasswordRefusal(request.password, request.passwordAgain, request.codePage)) {
    return std::nullopt;
  }
  // A file that cannot be read is left to the run, which tells why.
  if (kelvane::IsAgeFile(request.input) != std::optional<bool>(true)) return std::nullopt;
  return "Error: " + kelvane::QuoteName(request.input) +
         " is in the strong format: open it with Tools > Strong Format";
}

// Bind a handler of the form to an event of one of its components.
template <class Form>
forms::TNotifyEvent Handler(Form* form, void (Form::*method)(forms::TObject*)) {
  return [form, method](forms::TObject* sender) { (form->*method)(sender); };
}

}  // namespace

TForm1::TForm1() : TForm("Form1") {
  SetCaption("Kelvane");
  CreateComponents();
  SetPosition(156, 157);
  SetClientSize(551, 253);
  FormCreate(this);
}

TForm1::~TForm1() = default;

void TForm1::CreateComponents() {
  Edit1 = new TEdit(this, "Edit1", "File to encrypt");
  Edit1->SetBounds(280, 40, 177, 24);
  Label3 = new TLabel(this, "Label3", "Kelvane: EnCrypt");
  Label3->SetFont({23, true, forms::clGray});
  Label3->SetBounds(272, 0, 163, 29);
  Label3->SetCaption(Label3->Caption());
  Label1 = new TLabel(this, "Label1", "File To Encrypt:");
  Label1->SetLeftTop(179, 44);
  OpenDialog1 = std::make_unique<forms::TOpenDialog>(this, "OpenDialog1");
  OpenDialog1->Title = "File to Encrypt";
  OpenDialog1->Filter = "*.*";
  Button4 = new TButton(this, "Button4", "Browse");
  Button4->SetBounds(471, 40, 65, 25);
  Label2 = new TLabel(this, "Label2", "Output File:");
  Label2->SetLeftTop(203, 84);
  Edit2 = new TEdit(this, "Edit2", "Output file");
  Edit2->SetBounds(280, 80, 177, 24);
  OpenDialog2 = std::make_unique<forms::TOpenDialog>(this, "OpenDialog2");
  OpenDialog2->Title = "Output File..";
  OpenDialog2->Filter = "*.*";
  Button5 = new TButton(this, "Button5", "Browse");
  Button5->SetBounds(472, 80, 65, 25);
  Label4 = new TLabel(this, "Label4", "Password:");
  Label4->SetLeftTop(215, 124);
  Edit4 = new TEdit(this, "Edit4", "Password");
  Edit4->SetBounds(280, 120, 145, 24);
  Edit4->SetPasswordChar('*');
  Label5 = new TLabel(this, "Label5", "Verify Password:");
  Label5->SetLeftTop(178, 164);
  Edit5 = new TEdit(this, "Edit5", "Verify password");
  Edit5->SetBounds(280, 160, 145, 24);
  Edit5->SetPasswordChar('*');
  Button6 = new TButton(this, "Button6", "Encrypt ");
  Button6->SetBounds(224, 200, 113, 33);
  Button7 = new TButton(this, "Button7", "Stop");
  Button7->SetBounds(376, 200, 113, 33);
  Button7->SetEnabled(false);

  Panel1 = new forms::TPanel(this, "Panel1");
  Panel1->SetBounds(0, 0, 169, 234);
  Panel1->SetAlign(forms::TAlign::alLeft);
  Button1 = new TButton(Panel1, "Button1", "Encrypt a File");
  Button1->SetBounds(16, 8, 137, 49);
  Button2 = new TButton(Panel1, "Button2", "Decrypt a File");
  Button2->SetBounds(16, 64, 137, 49);
  Button3 = new TButton(Panel1, "Button3", "Burn a File");
  Button3->SetBounds(16, 120, 137, 49);
  Button8 = new TButton(Panel1, "Button8", "E&xit");
  Button8->SetBounds(16, 176, 137, 49);

  MainMenu1 = new forms::TMainMenu(this, "MainMenu1");
  File1 = new forms::TMenuItem(MainMenu1, "File1", "&File");
  MainMenu1->Add(File1);
  Encrypt1 = new forms::TMenuItem(MainMenu1, "Encrypt1", "Encrypt");
  Decrypt1 = new forms::TMenuItem(MainMenu1, "Decrypt1", "Decrypt");
  BurnaFile1 = new forms::TMenuItem(MainMenu1, "BurnaFile1", "Burn a File");
  N1 = new forms::TMenuItem(MainMenu1, "N1", "-");
  About1 = new forms::TMenuItem(MainMenu1, "About1", "Exit");
  for (forms::TMenuItem* item : {Encrypt1, Decrypt1, BurnaFile1, N1, About1}) File1->Add(item);
  // The windows added to the legacy program have a menu of their own, leaving File as it was.
  Tools1 = new forms::TMenuItem(MainMenu1, "Tools1", "&Tools");
  MainMenu1->Add(Tools1);
  StrongFormat1 = new forms::TMenuItem(MainMenu1, "StrongFormat1", "&Strong Format...");
  RecoveraPassword1 =
      new forms::TMenuItem(MainMenu1, "RecoveraPassword1", "&Recover a Password...");
  for (forms::TMenuItem* item : {StrongFormat1, RecoveraPassword1}) Tools1->Add(item);
  SetMenu(MainMenu1);

  Button9 = new TButton(this, "Button9", "Decrypt");
  Button9->SetBounds(224, 200, 113, 33);
  Edit3 = new TEdit(this, "Edit3", "File to burn");
  Edit3->SetBounds(272, 64, 177, 24);
  Label6 = new TLabel(this, "Label6", "File to Burn:");
  Label6->SetLeftTop(194, 68);
  OpenDialog3 = std::make_unique<forms::TOpenDialog>(this, "OpenDialog3");
  OpenDialog3->Title = "File to Burn...";
  Button10 = new TButton(this, "Button10", "Browse");
  Button10->SetBounds(463, 64, 64, 25);
  Edit6 = new TEdit(this, "Edit6", "Number of rounds");
  Edit6->SetBounds(369, 124, 40, 24);
  Edit6->SetText("50");
  UpDown1 = new forms::TUpDown(this, "UpDown1");
  UpDown1->SetBounds(409, 124, 17, 24);
  UpDown1->Min = 1;
  UpDown1->Max = 999;
  UpDown1->Position = 50;
  UpDown1->SetAssociate(Edit6);
  UpDown1->SetAccessibleName("Number of rounds arrows");
  Label7 = new TLabel(this, "Label7", "Number of Rounds:");
  Label7->SetLeftTop(246, 127);
  Button11 = new TButton(this, "Button11", "Burn It");
  Button11->SetBounds(303, 174, 110, 35);
  std::tie(StatusBar1, ProgressBar1) = NewStatusLine(this, 234, 551, "StatusBar1", "ProgressBar1");
  run_ = std::make_unique<WindowRun>(
      this, ProgressBar1, state_,
      WindowRun::Shown{[this](const forms::String& text) { ShowStatus(text); },
                       [this](RunPhase phase) { ShowPhase(phase); },
                       // A window that is closing waits for a run to end, not for a person to
                       // read that it ended well; a failure is still told.
                       [this](MessageType type) {
                         return run_->Closing() && type == MessageType::Information;
                       }});

  Help1 = new forms::TMenuItem(MainMenu1, "Help1", "&Help");
  About2 = new forms::TMenuItem(MainMenu1, "About2", "About");
  MainMenu1->Add(Help1);
  MainMenu1->Add(About2);

  // Only the left column shows until a view is chosen.
  for (forms::TControl* control : std::initializer_list<forms::TControl*>{
           Label3, Label1, Edit1,    Button4, Label2,  Edit2,   Button5,
           Label4, Edit4,  Label5,   Edit5,   Button6, Button9, Button7,
           Label6, Edit3,  Button10, Label7,  Edit6,   UpDown1, Button11}) {
    control->SetVisible(false);
  }

  Label1->SetFocusControl(Edit1);
  Label2->SetFocusControl(Edit2);
  Label4->SetFocusControl(Edit4);
  Label5->SetFocusControl(Edit5);
  Label6->SetFocusControl(Edit3);
  Label7->SetFocusControl(Edit6);
  for (TEdit* box : {Edit1, Edit2, Edit3}) box->SetAcceptFileDrops(true);

  SetTabOrder({Edit1, Button4, Edit2, Button5, Edit4, Edit5, Button6, Button7, Button1, Button2,
               Button3, Button8, Button9, Edit3, Button10, Edit6, UpDown1, Button11});
  OnCloseQuery = [this](forms::TObject* sender, bool& canClose) {
    FormCloseQuery(sender, canClose);
  };

  Button1->OnClick = Handler(this, &TForm1::Button1Click);
  Button2->OnClick = Handler(this, &TForm1::Button2Click);
  Button3->OnClick = Handler(this, &TForm1::Button3Click);
  Button8->OnClick = Handler(this, &TForm1::Button8Click);
  Button4->OnClick = Handler(this, &TForm1::Button4Click);
  Button5->OnClick = Handler(this, &TForm1::Button5Click);
  Button10->OnClick = Handler(this, &TForm1::Button10Click);
  Button6->OnClick = Handler(this, &TForm1::Button6Click);
  Button9->OnClick = Handler(this, &TForm1::Button9Click);
  Button7->OnClick = Handler(this, &TForm1::Button7Click);
  Button11->OnClick = Handler(this, &TForm1::Button11Click);
  Edit4->OnChange = Handler(this, &TForm1::Edit4Change);
  Edit5->OnChange = Handler(this, &TForm1::Edit5Change);
  Encrypt1->OnClick = Handler(this, &TForm1::Button1Click);
  Decrypt1->OnClick = Handler(this, &TForm1::Button2Click);
  BurnaFile1->OnClick = Handler(this, &TForm1::Button3Click);
  About1->OnClick = Handler(this, &TForm1::Button8Click);
  Help1->OnClick = Handler(this, &TForm1::Help1Click);
  About2->OnClick = Handler(this, &TForm1::About2Click);
  StrongFormat1->OnClick = Handler(this, &TForm1::StrongFormat1Click);
  RecoveraPassword1->OnClick = Handler(this, &TForm1::RecoveraPassword1Click);
}

void TForm1::FormCreate(forms::TObject*) { state_.StopRequested = 0; }

void TForm1::ShowCipherView(bool decrypt) {
  Label3->SetCaption(decrypt ? "Kelvane: DeCrypt" : "Kelvane: EnCrypt");
  Label1->SetCaption(decrypt ? "File to Decrypt:" : "File To Encrypt:");
  for (forms::TControl* control :
       std::initializer_list<forms::TControl*>{Label3, Label1, Edit1, Edit2, Edit4, Edit5, Label2,
                                               Label4, Label5, Button4, Button5, Button7}) {
    control->SetVisible(true);
  }
  for (TEdit* box : {Edit1, Edit2, Edit4, Edit5}) box->SetText("");
  if (!decrypt) Button6->SetCaption("Encrypt");
  Button6->SetVisible(!decrypt);
  Button9->SetVisible(decrypt);
  for (forms::TControl* control : std::initializer_list<forms::TControl*>{
           Label6, Edit3, Button10, Label7, Edit6, UpDown1, Button11}) {
    control->SetVisible(false);
  }
  OpenDialog1->Title = decrypt ? "File To Decrypt" : "File to Encrypt";
  OpenDialog2->Title = decrypt ? "Output File..." : "Output File..";
}

// While a run works, the window takes no input but Stop and closing; Help and About still open.
void TForm1::Button1Click(forms::TObject*) {
  if (!RunInProgress()) ShowCipherView(false);
}

void TForm1::Button2Click(forms::TObject*) {
  if (!RunInProgress()) ShowCipherView(true);
}

void TForm1::Button3Click(forms::TObject*) {
  if (RunInProgress()) return;
  Label3->SetCaption("   Burn A File");
  Label3->SetVisible(true);
  for (forms::TControl* control : std::initializer_list<forms::TControl*>{
           Label1, Edit1, Edit2, Edit4, Edit5, Label2, Label4, Label5, Button4, Button5, Button6,
           Button9, Button7}) {
    control->SetVisible(false);
  }
  for (forms::TControl* control : std::initializer_list<forms::TControl*>{
           Label6, Edit3, Button10, Label7, Edit6, UpDown1, Button11}) {
    control->SetVisible(true);
  }
}

// A confirmed choice leaves its folder as the current one, as the legacy program's dialog did:
// the next run's working file goes there.
void TForm1::Browsed(const forms::TOpenDialog& dialog, forms::TEdit* box) {
  box->SetText(dialog.FileName);
  kelvane::EnterFolderOf(dialog.FileName);
}

// During a run, as closing the window does: an encrypt or decrypt stops, a burn is waited for.
void TForm1::Button8Click(forms::TObject*) { Close(); }

void TForm1::Button4Click(forms::TObject*) {
  if (!RunInProgress() && OpenDialog1->Execute()) Browsed(*OpenDialog1, Edit1);
}

void TForm1::Button5Click(forms::TObject*) {
  if (!RunInProgress() && OpenDialog2->Execute()) Browsed(*OpenDialog2, Edit2);
}

void TForm1::Button10Click(forms::TObject*) {
  if (!RunInProgress() && OpenDialog3->Execute()) Browsed(*OpenDialog3, Edit3);
}

void TForm1::Button6Click(forms::TObject*) { StartCipherRun(kelvane::Direction::Encrypt); }

void TForm1::Button9Click(forms::TObject*) { StartCipherRun(kelvane::Direction::Decrypt); }

void TForm1::Button11Click(forms::TObject*) {
  if (RunInProgress()) return;
  const kelvane::BurnRequest request{Edit3->Text(), Edit6->Text()};
  StartRun(RunKind::Burn,
           [request](RunObserver& observer) { return kelvane::BurnRuns(observer).Run(request); });
}

void TForm1::Button7Click(forms::TObject*) {
  // A run in progress ends within a block and then restores the window itself.
  if (RunInProgress()) {
    if (runKind_ == RunKind::Cipher) state_.StopRequested = 1;
    return;
  }
  state_.StopRequested = 1;
  ShowStatus("");
  ShowPhase(RunPhase::CipherEnded);
}

void TForm1::StartCipherRun(kelvane::Direction direction) {
  if (RunInProgress()) return;
  const kelvane::CipherRequest request{Edit1->Text(),
                                       Edit2->Text(),
                                       Edit4->Text(),
                                       Edit5->Text(),
                                       direction,
                                       false,  // a busy working copy is refused, not waited for
                                       passwordCodePage_.CodePage()};
  StartRun(RunKind::Cipher, [this, request](RunObserver& observer) {
    if (const std::optional<std::string> refusal = StrongFormatRefusal(request)) {
      observer.Message(MessageType::Error, *refusal);
      return RunOutcome::Refused;
    }
    return kelvane::CipherRuns(observer, state_).Run(request);
  });
}

void TForm1::StartRun(RunKind kind, std::function<RunOutcome(RunObserver&)> run) {
  runKind_ = kind;
  LockInput(true);
  run_->Start(std::move(run), [this] { LockInput(false); });
}

// The boxes keep their look but take no typing, pasting or dropping while a run reads them.
void TForm1::LockInput(bool locked) {
  for (TEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) box->SetReadOnly(locked);
}

// The window goes when the run has ended: at once for an encrypt or decrypt, which stops, after
// the last round for a burn, which cannot be stopped.
void TForm1::FormCloseQuery(forms::TObject*, bool& canClose) {
  if (run_->HoldClose(canClose, runKind_ == RunKind::Cipher) && runKind_ == RunKind::Burn) {
    StatusBar1->SetSimpleText(text::ClosingAfterBurn);
  }
}

namespace {

// Holds a password box at nine bytes in the passwords' code page (the seeds are made of those
// bytes): each character the code page does not map, then each one past the ninth byte, is removed
// with a beep. All at once, and setting the text does not run this again: a long paste would
// otherwise nest one call per character.
void HoldPasswordBox(TEdit* box, kelvane::CodePageEncoder& codePage) {
  static bool holding = false;
  if (holding) return;
  std::string text = box->Text();
  const int cursor = box->SelStart();
  std::string held;
  std::size_t heldBytes = 0;
  int heldCursor = 0;
  int heldCharacters = 0;
  int removed = 0;
  for (std::size_t pos = 0, index = 0; pos < text.size(); ++index) {
    const std::size_t start = pos;
    const std::optional<char32_t> character = kelvane::DecodeUtf8(text, pos);
    if (!character) ++pos;  // not UTF-8: that byte goes, as a character the code page lacks
    std::optional<std::string> bytes;
    if (character && heldBytes < kelvane::MaxPasswordLength) bytes = codePage.Encode(*character);
    if (bytes && heldBytes + bytes->size() <= kelvane::MaxPasswordLength) {
      heldBytes += bytes->size();
      held.append(text, start, pos - start);
      ++heldCharacters;
      if (static_cast<int>(index) < cursor) heldCursor = heldCharacters;
    } else {
      ++removed;
    }
    if (bytes) kelvane::WipeString(*bytes);
  }
  kelvane::WipeString(text);
  if (removed > 0) {
    for (int i = 0; i < removed; ++i) forms::MessageBeep();
    holding = true;
    box->SetText(held);
    holding = false;
    box->SetSelStart(heldCursor);
  }
  kelvane::WipeString(held);
}

}  // namespace

void TForm1::Edit4Change(forms::TObject*) { HoldPasswordBox(Edit4, passwordCodePage_); }

void TForm1::Edit5Change(forms::TObject*) { HoldPasswordBox(Edit5, passwordCodePage_); }

void TForm1::Help1Click(forms::TObject*) { Form2->Show(); }

void TForm1::About2Click(forms::TObject*) { Form3->Show(); }

void TForm1::StrongFormat1Click(forms::TObject*) { StrongFormatForm->Show(); }

void TForm1::RecoveraPassword1Click(forms::TObject*) { RecoverForm->Show(); }

void TForm1::ShowStatus(const forms::String& text) {
  // Once closing waits for a burn, the status line says so until the window goes.
  if (run_->Closing() && runKind_ == RunKind::Burn && RunInProgress()) return;
  StatusBar1->SetSimpleText(text);
}

// The controls each phase enables or disables, in the order the window changes them.
std::vector<std::pair<forms::TControl*, bool>> TForm1::PhaseControls(RunPhase phase) const {
  switch (phase) {
    case RunPhase::Encrypting:
      return {{Button6, false}, {Button7, true}};
    case RunPhase::Decrypting:
      return {{Button9, false}, {Button7, true}};
    case RunPhase::CipherEnded:
      return {{Button7, false}, {Button9, true}, {Button6, true}};
    case RunPhase::Burning:
      return {{Edit3, false}, {Button10, false}};
    case RunPhase::BurnEnded:
      return {{Edit3, true}, {Button10, true}};
  }
  return {};
}

void TForm1::ShowPhase(RunPhase phase) {
  for (const auto& [control, enabled] : PhaseControls(phase)) control->SetEnabled(enabled);
}
