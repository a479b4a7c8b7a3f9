/*
 * Gives windows their layout and Enter key, and runs the application until its main form closes.
 * theApplication links the two: the TApplication constructor sets it, closeEvent asks it whether
 * the closing form is the main one, and the destructor clears it. Application() is therefore null
 * outside that lifetime.
 */
#include "ui/vcl/forms.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/io_error.h"
#include "ui/vcl/controls.h"
#include "ui/vcl/dialogs.h"

namespace vcl {
namespace {
TApplication* theApplication = nullptr;

// Cuts at the first dot and lowers the rest: "/opt/MyTool.v2.exe" gives "Mytool". An empty name
// stays empty.
QString TitleFromProgramFile(const char* path) {
  QString name = QFileInfo(QString::fromLocal8Bit(path)).fileName().section('.', 0, 0).toLower();
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}
}  // namespace

TForm::TForm(const char* name) : client_(new QWidget(this)) {
  setObjectName(name);
  client_->setObjectName(QString(name) + "Client");
  setCentralWidget(client_);
  setFont(PixelFont(13));
}

// Adds the menu bar's height to the window's, so a menu must be in place before this call, or it
// takes its height out of the client area.
void TForm::SetClientSize(int width, int height) {
  const int menu = menuWidget() != nullptr ? menuWidget()->sizeHint().height() : 0;
  resize(width, height + menu);
}

void TForm::ShowAndRaise() {
  show();
  raise();
  activateWindow();
}

void TForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  AlignControls(client_);
}

void TForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QWidget* focus = QApplication::focusWidget();
    // With no focus widget both casts give null, and Enter falls to the default button.
    if (auto* button = qobject_cast<QPushButton*>(focus);
        button != nullptr && button->isEnabled()) {
      button->click();
      return;
    }
    if (qobject_cast<QPlainTextEdit*>(focus) == nullptr && defaultButton_ != nullptr &&
        defaultButton_->isVisible() && defaultButton_->isEnabled()) {
      defaultButton_->click();
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}

void TForm::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // Closing the main window ends the program, also while other windows are showing.
  if (theApplication != nullptr && theApplication->MainForm() == this) QApplication::quit();
}

// Uses a QApplication that exists already and makes one otherwise; ownsQt_ records which, so the
// destructor deletes just its own.
TApplication::TApplication(int& argc, char** argv)
    : qt_(qobject_cast<QApplication*>(QCoreApplication::instance())),
      title_(TitleFromProgramFile(argc > 0 ? argv[0] : "")) {
  if (qt_ == nullptr) {
    qt_ = new QApplication(argc, argv);
    ownsQt_ = true;
  }
  QApplication::setQuitOnLastWindowClosed(false);  // the main window's close decides
  theApplication = this;
}

TApplication::~TApplication() {
  theApplication = nullptr;
  if (ownsQt_) delete qt_;
}

int TApplication::Run() {
  if (mainForm_ == nullptr) return 0;
  mainForm_->show();
  return QApplication::exec();
}

void TApplication::HandleException(std::string_view message) {
  MessageDlg(QString::fromStdString(kelvane::DefaultErrorText(message)), TMsgDlgType::mtStop,
             title_);
}

TApplication* Application() { return theApplication; }

}  // namespace vcl
