#include "ui_fixture.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "ui/startup.h"

namespace kelvane::testing {

void PrintTo(const ShownMessage& message, std::ostream* out) {
  *out << "{" << static_cast<int>(message.type) << ", " << message.caption.toStdString() << ", "
       << message.text.toStdString() << "}";
}

WindowsTest::WindowsTest() {
  vcl::SetMessageHook([this](vcl::TMsgDlgType type, const QString& caption, const QString& text) {
    // A run on another thread shows its boxes on the window's thread, as every box must be.
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread())
        << text.toStdString();
    messages.push_back({type, caption, text});
  });
  vcl::SetBeepHook([this] { ++beeps; });
  vcl::SetFileDialogHook([this](const vcl::TOpenDialog& dialog) -> std::optional<QString> {
    dialogTitles.push_back(dialog.Title);
    dialogStartFiles.push_back(dialog.FileName);
    if (fileAnswers.empty()) {
      ADD_FAILURE() << "a file dialog nobody answers: " << dialog.Title.toStdString();
      return std::nullopt;
    }
    const bool confirmed = fileAnswers.front().has_value();
    const QString answer = fileAnswers.front().value_or(QString());
    fileAnswers.pop_front();
    return confirmed ? std::optional<QString>(answer) : std::nullopt;
  });
  CreateForms(*vcl::Application());
  Form1->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(Form1));
}

WindowsTest::~WindowsTest() {
  DestroyForms();
  vcl::SetMessageHook(nullptr);
  vcl::SetBeepHook(nullptr);
  vcl::SetFileDialogHook(nullptr);
}

void WindowsTest::Click(QWidget* button) {
  ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
}

bool WindowsTest::RunEnds() {
  return QTest::qWaitFor([] { return !Form1->RunInProgress(); }, 60000);
}

bool WindowsTest::DropFile(QWidget* box, const QString& path) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &drop);
  return enter.isAccepted();
}

void WindowsTest::Type(QWidget* box, const QString& text) {
  box->setFocus();
  for (const char32_t character : text.toUcs4()) {
    const QString typed = QString::fromUcs4(&character, 1);
    if (character < 0x80) {
      QTest::keyClicks(box, typed);
    } else {
      // QTest types ASCII only; a key event carrying the text is what an input method sends.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
      QApplication::sendEvent(box, &press);
      QApplication::sendEvent(box, &release);
    }
  }
}

void WindowsTest::ChooseFilesAndPassword(QWidget* viewButton, const std::string& input,
                                         const std::string& output, const QString& password) {
  Click(viewButton);
  AnswerFileDialog(QString::fromStdString(dir / input));
  Click(Form1->Button4);
  AnswerFileDialog(QString::fromStdString(dir / output));
  Click(Form1->Button5);
  Type(Form1->Edit4, password);
  Type(Form1->Edit5, password);
}

bool WindowsTest::RunUntilQuit(std::function<void()> action) {
  bool timedOut = false;
  QTimer::singleShot(0, std::move(action));
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    QApplication::quit();
  });
  guard.start(10000);
  vcl::Application()->Run();
  return !timedOut;
}

std::vector<std::string> WindowsTest::VisibleWorkArea() const {
  std::vector<std::string> names;
  for (QObject* child : Form1->Client()->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget == Form1->Panel1 || widget == Form1->StatusBar1) continue;
    if (widget->isVisibleTo(Form1->Client())) names.push_back(widget->objectName().toStdString());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kelvane::testing
