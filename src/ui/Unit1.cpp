#include "ui/Unit1.h"

#include <QCloseEvent>

#include "burn/burner.h"
#include "cipher/password_rule.h"
#include "platform/secrets.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

using kelvane::MessageType;
using kelvane::RunObserver;
using kelvane::RunOutcome;
using kelvane::RunPhase;
using vcl::TButton;
using vcl::TEdit;
using vcl::TLabel;

TForm1* Form1 = nullptr;

namespace {

namespace text {
constexpr const char* ClosingAfterBurn = "Kelvane will close when the burn has finished";
}  // namespace text

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Bind a handler of the form to an event of one of its components.
template <class Form>
vcl::TNotifyEvent Handler(Form* form, void (Form::*method)(QObject*)) {
  return [form, method](QObject* sender) { (form->*method)(sender); };
}

}  // namespace

// Carries what a run on the worker thread shows to the window's thread: texts, phases and
// progress queued in order, and message boxes that hold the run until they are closed.
class TForm1::RunBridge : public RunObserver {
 public:
  explicit RunBridge(TForm1* form) : form_(form) {}

  void StatusText(std::string_view text) override {
    Post([form = form_, shown = FromUtf8(text)] { form->ShowStatus(shown); });
  }
  void Phase(RunPhase phase) override {
    Post([form = form_, phase] { form->ShowPhase(phase); });
  }
  void Progress(std::uint64_t done, std::uint64_t total) override {
    if (total == 0) return;
    const int permille = kelvane::ShareDone(done, total, 1000);
    // The runs report often; the bar needs to hear only of a visible change.
    if (permille == permille_) return;
    permille_ = permille;
    Post([form = form_, permille] { form->ShowProgress(permille); });
  }
  void Message(MessageType type, std::string_view text) override {
    const QString shown = FromUtf8(text);
    QMetaObject::invokeMethod(
        form_, [this, type, &shown] { form_->ShowMessage(type, shown); },
        Qt::BlockingQueuedConnection);
  }

 private:
  void Post(std::function<void()> call) {
    QMetaObject::invokeMethod(form_, std::move(call), Qt::QueuedConnection);
  }
  TForm1* form_;
  int permille_ = -1;
};

TForm1::TForm1() : TForm("Form1") {
  SetCaption("Kelvane");
  CreateComponents();
  SetPosition(156, 157);
  SetClientSize(551, 253);
  FormCreate(this);
}

TForm1::~TForm1() {
  if (worker_ == nullptr) return;
  // Only reached when the program is torn down mid-run: stop what can be stopped, and keep
  // answering the run's message boxes until it has ended, without the end's own handling.
  worker_->disconnect(this);
  state_.StopRequested = 1;
  while (worker_ != nullptr && !worker_->wait(QDeadlineTimer(10))) {
    QCoreApplication::processEvents();
  }
}

void TForm1::CreateComponents() {
  QWidget* client = Client();

  Edit1 = new TEdit(client, "Edit1", "File to encrypt");
  Edit1->SetBounds(280, 40, 177, 24);
  Label3 = new TLabel(client, "Label3", "Kelvane: EnCrypt");
  Label3->setFont(vcl::PixelFont(23, true));
  Label3->setStyleSheet("color: #808080");
  Label3->SetBounds(272, 0, 163, 29);
  Label3->SetCaption(Label3->Caption());
  Label1 = new TLabel(client, "Label1", "File To Encrypt:");
  Label1->move(179, 44);
  OpenDialog1 = std::make_unique<vcl::TOpenDialog>(this, "OpenDialog1");
  OpenDialog1->Title = "File to Encrypt";
  OpenDialog1->Filter = "*.*";
  Button4 = new TButton(client, "Button4", "Browse");
  Button4->SetBounds(471, 40, 65, 25);
  Label2 = new TLabel(client, "Label2", "Output File:");
  Label2->move(203, 84);
  Edit2 = new TEdit(client, "Edit2", "Output file");
  Edit2->SetBounds(280, 80, 177, 24);
  OpenDialog2 = std::make_unique<vcl::TOpenDialog>(this, "OpenDialog2");
  OpenDialog2->Title = "Output File..";
  OpenDialog2->Filter = "*.*";
  Button5 = new TButton(client, "Button5", "Browse");
  Button5->SetBounds(472, 80, 65, 25);
  Label4 = new TLabel(client, "Label4", "Password:");
  Label4->move(215, 124);
  Edit4 = new TEdit(client, "Edit4", "Password");
  Edit4->SetBounds(280, 120, 145, 24);
  Edit4->SetPasswordChar('*');
  Label5 = new TLabel(client, "Label5", "Verify Password:");
  Label5->move(178, 164);
  Edit5 = new TEdit(client, "Edit5", "Verify password");
  Edit5->SetBounds(280, 160, 145, 24);
  Edit5->SetPasswordChar('*');
  Button6 = new TButton(client, "Button6", "Encrypt ");
  Button6->SetBounds(224, 200, 113, 33);
  Button7 = new TButton(client, "Button7", "Stop");
  Button7->SetBounds(376, 200, 113, 33);
  Button7->SetEnabled(false);

  Panel1 = new vcl::TPanel(client, "Panel1");
  Panel1->SetBounds(0, 0, 169, 234);
  Panel1->SetAlign(vcl::TAlign::alLeft);
  Button1 = new TButton(Panel1, "Button1", "Encrypt a File");
  Button1->SetBounds(16, 8, 137, 49);
  Button2 = new TButton(Panel1, "Button2", "Decrypt a File");
  Button2->SetBounds(16, 64, 137, 49);
  Button3 = new TButton(Panel1, "Button3", "Burn a File");
  Button3->SetBounds(16, 120, 137, 49);
  Button8 = new TButton(Panel1, "Button8", "E&xit");
  Button8->SetBounds(16, 176, 137, 49);

  MainMenu1 = new vcl::TMainMenu(this, "MainMenu1");
  setMenuBar(MainMenu1);
  File1 = MainMenu1->AddSubmenu("File1", "&File");
  Encrypt1 = new vcl::TMenuItem(File1, "Encrypt1", "Encrypt");
  Decrypt1 = new vcl::TMenuItem(File1, "Decrypt1", "Decrypt");
  BurnaFile1 = new vcl::TMenuItem(File1, "BurnaFile1", "Burn a File");
  N1 = new vcl::TMenuItem(File1, "N1", "-");
  About1 = new vcl::TMenuItem(File1, "About1", "Exit");
  File1->addActions({Encrypt1, Decrypt1, BurnaFile1, N1, About1});

  Button9 = new TButton(client, "Button9", "Decrypt");
  Button9->SetBounds(224, 200, 113, 33);
  Edit3 = new TEdit(client, "Edit3", "File to burn");
  Edit3->SetBounds(272, 64, 177, 24);
  Label6 = new TLabel(client, "Label6", "File to Burn:");
  Label6->move(194, 68);
  OpenDialog3 = std::make_unique<vcl::TOpenDialog>(this, "OpenDialog3");
  OpenDialog3->Title = "File to Burn...";
  Button10 = new TButton(client, "Button10", "Browse");
  Button10->SetBounds(463, 64, 64, 25);
  Edit6 = new TEdit(client, "Edit6", "Number of rounds");
  Edit6->SetBounds(369, 124, 40, 24);
  Edit6->SetText("50");
  UpDown1 = new vcl::TUpDown(client, "UpDown1");
  UpDown1->SetBounds(409, 124, 17, 24);
  UpDown1->Min = 1;
  UpDown1->Max = 999;
  UpDown1->Position = 50;
  UpDown1->SetAssociate(Edit6);
  UpDown1->setAccessibleName("Number of rounds arrows");
  Label7 = new TLabel(client, "Label7", "Number of Rounds:");
  Label7->move(246, 127);
  Button11 = new TButton(client, "Button11", "Burn It");
  Button11->SetBounds(303, 174, 110, 35);
  StatusBar1 = new vcl::TStatusBar(client, "StatusBar1");
  StatusBar1->SetBounds(0, 234, 551, 19);
  StatusBar1->SetAlign(vcl::TAlign::alBottom);
  ProgressBar1 = new QProgressBar(StatusBar1);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setAccessibleName("Progress");
  ProgressBar1->setRange(0, 1000);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFixedSize(150, 13);
  StatusBar1->addPermanentWidget(ProgressBar1);
  ProgressBar1->hide();
  // A short run finishes before a bar could tell anything.
  progressDelay_.setSingleShot(true);
  progressDelay_.setInterval(300);
  QObject::connect(&progressDelay_, &QTimer::timeout, this, [this] {
    if (RunInProgress()) ProgressBar1->show();
  });

  Help1 = new vcl::TMenuItem(MainMenu1, "Help1", "&Help");
  About2 = new vcl::TMenuItem(MainMenu1, "About2", "About");
  MainMenu1->AddCommand(Help1);
  MainMenu1->AddCommand(About2);

  // Only the left column shows until a view is chosen.
  for (QWidget* control : std::initializer_list<QWidget*>{
           Label3, Label1, Edit1,    Button4, Label2,  Edit2,   Button5,
           Label4, Edit4,  Label5,   Edit5,   Button6, Button9, Button7,
           Label6, Edit3,  Button10, Label7,  Edit6,   UpDown1, Button11}) {
    control->setVisible(false);
  }

  Label1->SetFocusControl(Edit1);
  Label2->SetFocusControl(Edit2);
  Label4->SetFocusControl(Edit4);
  Label5->SetFocusControl(Edit5);
  Label6->SetFocusControl(Edit3);
  Label7->SetFocusControl(Edit6);
  for (TEdit* box : {Edit1, Edit2, Edit3}) box->SetAcceptFileDrops(true);

  const QWidget* tabOrder[] = {Edit1,   Button4, Edit2,    Button5, Edit4,   Edit5,
                               Button6, Button7, Button1,  Button2, Button3, Button8,
                               Button9, Edit3,   Button10, Edit6,   UpDown1, Button11};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
    setTabOrder(const_cast<QWidget*>(tabOrder[i - 1]), const_cast<QWidget*>(tabOrder[i]));
  }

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
}

void TForm1::FormCreate(QObject*) { state_.StopRequested = 0; }

void TForm1::ShowCipherView(bool decrypt) {
  Label3->SetCaption(decrypt ? "Kelvane: DeCrypt" : "Kelvane: EnCrypt");
  Label1->SetCaption(decrypt ? "File to Decrypt:" : "File To Encrypt:");
  for (QWidget* control :
       std::initializer_list<QWidget*>{Label3, Label1, Edit1, Edit2, Edit4, Edit5, Label2, Label4,
                                       Label5, Button4, Button5, Button7}) {
    control->setVisible(true);
  }
  for (TEdit* box : {Edit1, Edit2, Edit4, Edit5}) box->SetText("");
  if (!decrypt) Button6->SetCaption("Encrypt");
  Button6->SetVisible(!decrypt);
  Button9->SetVisible(decrypt);
  for (QWidget* control :
       std::initializer_list<QWidget*>{Label6, Edit3, Button10, Label7, Edit6, UpDown1, Button11}) {
    control->setVisible(false);
  }
  OpenDialog1->Title = decrypt ? "File To Decrypt" : "File to Encrypt";
  OpenDialog2->Title = decrypt ? "Output File..." : "Output File..";
}

// While a run works, the window takes no input but Stop and closing; Help and About still open.
void TForm1::Button1Click(QObject*) {
  if (!RunInProgress()) ShowCipherView(false);
}

void TForm1::Button2Click(QObject*) {
  if (!RunInProgress()) ShowCipherView(true);
}

void TForm1::Button3Click(QObject*) {
  if (RunInProgress()) return;
  Label3->SetCaption("   Burn A File");
  Label3->SetVisible(true);
  for (QWidget* control :
       std::initializer_list<QWidget*>{Label1, Edit1, Edit2, Edit4, Edit5, Label2, Label4, Label5,
                                       Button4, Button5, Button6, Button9, Button7}) {
    control->setVisible(false);
  }
  for (QWidget* control :
       std::initializer_list<QWidget*>{Label6, Edit3, Button10, Label7, Edit6, UpDown1, Button11}) {
    control->setVisible(true);
  }
}

// During a run, as closing the window does: an encrypt or decrypt stops, a burn is waited for.
void TForm1::Button8Click(QObject*) { close(); }

void TForm1::Button4Click(QObject*) {
  if (!RunInProgress() && OpenDialog1->Execute()) Edit1->SetText(OpenDialog1->FileName);
}

void TForm1::Button5Click(QObject*) {
  if (!RunInProgress() && OpenDialog2->Execute()) Edit2->SetText(OpenDialog2->FileName);
}

void TForm1::Button10Click(QObject*) {
  if (!RunInProgress() && OpenDialog3->Execute()) Edit3->SetText(OpenDialog3->FileName);
}

void TForm1::Button6Click(QObject*) { StartCipherRun(kelvane::Direction::Encrypt); }

void TForm1::Button9Click(QObject*) { StartCipherRun(kelvane::Direction::Decrypt); }

void TForm1::Button11Click(QObject*) {
  if (RunInProgress()) return;
  const kelvane::BurnRequest request{Edit3->Text().toStdString(), Edit6->Text().toStdString()};
  StartRun(RunKind::Burn,
           [request](RunObserver& observer) { return kelvane::BurnRuns(observer).Run(request); });
}

void TForm1::Button7Click(QObject*) {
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
  const kelvane::CipherRequest request{Edit1->Text().toStdString(),
                                       Edit2->Text().toStdString(),
                                       Edit4->Text().toStdString(),
                                       Edit5->Text().toStdString(),
                                       direction,
                                       false,  // a busy working copy is refused, not waited for
                                       passwordCodePage_.CodePage()};
  StartRun(RunKind::Cipher, [this, request](RunObserver& observer) {
    return kelvane::CipherRuns(observer, state_).Run(request);
  });
}

void TForm1::StartRun(RunKind kind, std::function<RunOutcome(RunObserver&)> run) {
  runKind_ = kind;
  // Here, before the run can be stopped: a Stop or a close from now on is for this run.
  state_.StopRequested = 0;
  LockInput(true);
  ProgressBar1->setValue(0);
  progressDelay_.start();
  auto error = std::make_shared<std::exception_ptr>();
  worker_.reset(QThread::create([this, run = std::move(run), error] {
    RunBridge bridge(this);
    try {
      run(bridge);
    } catch (...) {
      *error = std::current_exception();
    }
  }));
  QObject::connect(worker_.get(), &QThread::finished, this, [this, error] { RunEnded(*error); });
  worker_->start();
}

void TForm1::RunEnded(std::exception_ptr error) {
  if (worker_ == nullptr) return;
  worker_->wait();
  worker_.reset();
  progressDelay_.stop();
  ProgressBar1->hide();
  LockInput(false);
  // An error that ended the run reaches the default error box, as any handler's would.
  if (error) vcl::Dispatch([error](QObject*) { std::rethrow_exception(error); }, this);
  if (closeWhenDone_) close();
}

// The boxes keep their look but take no typing, pasting or dropping while a run reads them.
void TForm1::LockInput(bool locked) {
  for (TEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) box->setReadOnly(locked);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!RunInProgress()) {
    TForm::closeEvent(event);
    return;
  }
  // The window goes when the run has ended: at once for an encrypt or decrypt, which stops,
  // after the last round for a burn, which cannot be stopped.
  event->ignore();
  closeWhenDone_ = true;
  if (runKind_ == RunKind::Cipher) {
    state_.StopRequested = 1;
  } else {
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
  const QString text = box->Text();
  const int cursor = box->cursorPosition();
  QString held;
  std::size_t heldBytes = 0;
  int heldCursor = 0;
  int removed = 0;
  for (qsizetype i = 0; i < text.size();) {
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
    const qsizetype width = pair ? 2 : 1;
    const char32_t character =
        pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
    std::optional<std::string> bytes;
    if (heldBytes < kelvane::MaxPasswordLength) bytes = codePage.Encode(character);
    if (bytes && heldBytes + bytes->size() <= kelvane::MaxPasswordLength) {
      heldBytes += bytes->size();
      held += text.mid(i, width);
      if (i < cursor) heldCursor = static_cast<int>(held.size());
    } else {
      ++removed;
    }
    if (bytes) kelvane::WipeString(*bytes);
    i += width;
  }
  if (removed == 0) return;
  for (int i = 0; i < removed; ++i) vcl::MessageBeep();
  holding = true;
  box->SetText(held);
  holding = false;
  box->setCursorPosition(heldCursor);
}

}  // namespace

void TForm1::Edit4Change(QObject*) { HoldPasswordBox(Edit4, passwordCodePage_); }

void TForm1::Edit5Change(QObject*) { HoldPasswordBox(Edit5, passwordCodePage_); }

void TForm1::Help1Click(QObject*) { Form2->ShowAndRaise(); }

void TForm1::About2Click(QObject*) { Form3->ShowAndRaise(); }

void TForm1::ShowStatus(const QString& text) {
  // Once closing waits for a burn, the status line says so until the window goes.
  if (closeWhenDone_ && runKind_ == RunKind::Burn && RunInProgress()) return;
  StatusBar1->SetSimpleText(text);
}

// The controls each phase enables or disables, in the order the window changes them.
std::vector<std::pair<QWidget*, bool>> TForm1::PhaseControls(RunPhase phase) const {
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
  for (const auto& [control, enabled] : PhaseControls(phase)) control->setEnabled(enabled);
}

void TForm1::ShowProgress(int permille) { ProgressBar1->setValue(permille); }

void TForm1::ShowMessage(MessageType type, const QString& text) {
  vcl::MessageDlg(text, type == MessageType::Error ? vcl::TMsgDlgType::mtError
                                                   : vcl::TMsgDlgType::mtInformation);
}
