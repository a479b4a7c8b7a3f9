#pragma once

#include <QApplication>
#include <QMainWindow>
#include <QString>
#include <string_view>

class QPushButton;

namespace vcl {

// A window with a client area in which its controls stand at fixed pixel positions.
class TForm : public QMainWindow {
 public:
  explicit TForm(const char* name);

  QWidget* Client() const { return client_; }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }
  void SetPosition(int left, int top) { move(left, top); }
  void SetClientSize(int width, int height);
  // Enter presses this button unless the focus is on another button or in a multi-line box.
  void SetDefaultButton(QPushButton* button) { defaultButton_ = button; }
  // Shows the window, or only brings it to the front when it is showing.
  void ShowAndRaise();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* client_;
  QPushButton* defaultButton_ = nullptr;
};

// The application object: creates the forms, runs the message loop until the main form closes,
// and shows any exception that escapes an event handler.
class TApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication();

  template <class Form>
  void CreateForm(Form*& reference) {
    reference = new Form();
    if (mainForm_ == nullptr) mainForm_ = reference;  // the first form created is the main one
  }
  int Run();

  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }
  // The program file's name up to its first ".", capitalised.
  const QString& Title() const { return title_; }
  // The default error box: the stop icon, the message with a full stop, the title as caption.
  void HandleException(std::string_view message);

 private:
  QApplication* qt_;
  bool ownsQt_ = false;
  TForm* mainForm_ = nullptr;
  QString title_;
};

// The one application object, once made.
TApplication* Application();

}  // namespace vcl
