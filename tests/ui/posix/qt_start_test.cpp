// What the Qt back end does for a start with files: a drop anywhere on a window, as the system
// delivers it to the window under the mouse, and one program per session over a local socket,
// taken over from a program that crashed.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <filesystem>
#include <thread>

#include "forms/qt/native.h"
#include "forms/single_instance.h"
#include "platform/quoted_name.h"
#include "ui/startup.h"
#include "ui/strong_format_window.h"
#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

// Drags `paths` from the file manager over the window of `form` and drops them on `control`, as
// the system hands a drop to the window; whether the window took the drag.
bool DropFiles(const forms::TForm* form, const forms::TControl* control,
               const std::vector<std::string>& paths) {
  QMainWindow* window = forms::WindowOf(*form);
  QWidget* target = control->Handle().widget;
  const QPointF where = target->mapTo(window, target->rect().center());
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths)
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  data.setUrls(urls);
  QWindow* system = window->windowHandle();
  QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(system, &enter);
  QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(system, &drop);
  return enter.isAccepted() && drop.isAccepted();
}

TEST_F(WindowsTest, FilesDroppedAnywhereOnAWindowOpenAsAStartWithThemWould) {
  WriteBytes(dir / "plain.txt", std::vector<std::uint8_t>(1000, 'p'));
  // An age file, made by the window itself.
  Form1->StrongFormat1->Click();
  StrongFormatForm->InputEdit->SetText(dir / "plain.txt");
  StrongFormatForm->OutputEdit->SetText(dir / "b.age");
  StrongFormatForm->PassphraseEdit->SetText("correct horse");
  StrongFormatForm->VerifyPassphraseEdit->SetText("correct horse");
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(WaitFor([] { return !StrongFormatForm->RunInProgress(); }));
  StrongFormatForm->Close();
  for (forms::TEdit* box :
       {StrongFormatForm->InputEdit, StrongFormatForm->OutputEdit, StrongFormatForm->PassphraseEdit,
        StrongFormatForm->VerifyPassphraseEdit}) {
    box->SetText("");
  }
  messages.clear();

  // On the main window's left column: a legacy name goes to the Decrypt view.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(forms::WindowOf(*Form1)));
  WriteBytes(dir / "a.enc", std::vector<std::uint8_t>(10, 'x'));
  EXPECT_TRUE(DropFiles(Form1, Form1->Button2, {dir / "a.enc"}));
  EXPECT_TRUE(Form1->Button9->Visible());
  EXPECT_EQ(Form1->Edit1->Text(), dir / "a.enc");
  EXPECT_EQ(Form1->Edit2->Text(), dir / "a");

  // On the About window's picture: the age file opens ready to decrypt, and Enter in the
  // passphrase box decrypts it to the name proposed.
  Form1->About2->Click();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(forms::WindowOf(*Form3)));
  EXPECT_TRUE(DropFiles(Form3, Form3->Controls().front(), {dir / "b.age"}));
  ASSERT_TRUE(StrongFormatForm->Showing());
  EXPECT_EQ(StrongFormatForm->InputEdit->Text(), dir / "b.age");
  EXPECT_EQ(StrongFormatForm->OutputEdit->Text(), dir / "b");
  ASSERT_EQ(StrongFormatForm->ActiveControl(), StrongFormatForm->PassphraseEdit);
  QWidget* passphrase = StrongFormatForm->PassphraseEdit->Handle().widget;
  QTest::keyClicks(passphrase, "correct horse");
  QTest::keyClick(passphrase, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([] { return !StrongFormatForm->RunInProgress(); }));
  EXPECT_EQ(ReadBytes(dir / "b"), ReadBytes(dir / "plain.txt"));

  // What is no file to open is named, wherever it is dropped.
  messages.clear();
  std::filesystem::create_directory(dir / "folder");
  EXPECT_TRUE(DropFiles(StrongFormatForm, StrongFormatForm->StatusBar, {dir / "folder"}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Error: " + QuoteName(dir / "folder") + " is a folder, not a file");
}

TEST_F(WindowsTest, ADeviceOrAPipeIsNamedInABoxAndOpensNothing) {
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  for (const std::string& file : {std::string("/dev/null"), dir / "pipe"}) {
    messages.clear();
    OpenStart(StartMessage("/", {"--decrypt", file}));
    EXPECT_EQ(
        messages,
        (std::vector<ShownMessage>{{forms::TMsgDlgType::mtError, "Error",
                                    "Error: " + QuoteName(file) + " is not a regular file"}}));
    EXPECT_TRUE(VisibleWorkArea().empty());
  }
}

TEST_F(WindowsTest, AWindowWithoutADropHandlerTakesNoDrop) {
  Form1->OnDropFiles = nullptr;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(forms::WindowOf(*Form1)));
  EXPECT_FALSE(DropFiles(Form1, Form1->Button1, {dir / "x"}));
  EXPECT_TRUE(messages.empty());
}

std::string UniqueName() {
  static int made = 0;
  return "kelvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
}

// Sends from a thread of its own, as a later start would from its process, while the window's
// thread turns its message loop to hear it.
bool SendWhileListening(const std::string& name, const std::vector<std::string>& message) {
  std::atomic<int> sent{-1};
  std::thread later([&] {
    forms::TSingleInstance start(name);
    sent = start.Send(message) ? 1 : 0;
  });
  const bool ended = WaitFor([&] { return sent >= 0; }, 20000);
  later.join();
  return ended && sent == 1;
}

TEST(SingleInstance, TheFirstHoldsTheNameAndHearsTheLaterStarts) {
  const std::string name = UniqueName();
  forms::TSingleInstance running(name);
  std::vector<std::vector<std::string>> heard;
  running.OnMessage = [&](const std::vector<std::string>& message) { heard.push_back(message); };
  ASSERT_TRUE(running.Claim());
  EXPECT_TRUE(running.Claim());  // still held, by this one
  EXPECT_FALSE(forms::TSingleInstance(name).Claim());
  const std::vector<std::string> message{"/home/u", "--decrypt", "d\xc3\xa9j\xc3\xa0 vu.enc", ""};
  EXPECT_TRUE(SendWhileListening(name, message));
  EXPECT_TRUE(SendWhileListening(name, {"/"}));
  EXPECT_EQ(heard, (std::vector<std::vector<std::string>>{message, {"/"}}));
  // Another name is another program.
  EXPECT_TRUE(forms::TSingleInstance(name + "-other").Claim());
}

TEST(SingleInstance, NoneRunningTheSendFailsAndTheNameIsFreeOnceTheHolderHasGone) {
  const std::string name = UniqueName();
  EXPECT_FALSE(forms::TSingleInstance(name).Send({"/"}));
  {
    forms::TSingleInstance running(name);
    ASSERT_TRUE(running.Claim());
  }
  EXPECT_TRUE(forms::TSingleInstance(name).Claim());
}

TEST(SingleInstance, TheNameOfAProgramThatCrashedIsTakenOver) {
  const std::string name = UniqueName();
  // A program that holds the name and ends without letting go of it: its lock and its socket
  // file stay behind.
  const pid_t crashed = ::fork();
  ASSERT_GE(crashed, 0);
  if (crashed == 0) {
    forms::TSingleInstance holder(name);
    ::_exit(holder.Claim() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(crashed, &status, 0), crashed);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  forms::TSingleInstance running(name);
  std::vector<std::vector<std::string>> heard;
  running.OnMessage = [&](const std::vector<std::string>& message) { heard.push_back(message); };
  ASSERT_TRUE(running.Claim());
  EXPECT_TRUE(SendWhileListening(name, {"/tmp", "c.txt"}));
  EXPECT_EQ(heard, (std::vector<std::vector<std::string>>{{"/tmp", "c.txt"}}));
}

}  // namespace
}  // namespace kelvane::testing
