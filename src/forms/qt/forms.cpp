/*
 * Puts each form on a QMainWindow whose central widget holds the controls, and turns the window's
 * Qt events into calls on the form. The constructor attaches the window as the form's native
 * handle, and the other methods reach it through Window(), so nothing may use Window() before
 * Attach. A resize leads to AlignControls, Return to a button's click, a drop to OnDropFiles and
 * closing to OnCloseQuery, which can keep the window open. A menu bar takes its height out of the
 * window, so the size calculations add or subtract it.
 */
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>

#include "forms/qt/native.h"
#include "forms/qt/qt_text.h"

namespace forms {
namespace {

class FormWindow : public QMainWindow {
 public:
  explicit FormWindow(TForm* form) : form_(form), client_(new QWidget(this)) {
    setCentralWidget(client_);
    setAcceptDrops(true);  // what the controls under the drop do not take comes here
  }

  QWidget* Client() const { return client_; }
  // Not owned; null while the form has no default button, and Return then goes on to QMainWindow.
  QPushButton* defaultButton = nullptr;
  using QMainWindow::focusNextPrevChild;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QMainWindow::resizeEvent(event);
    form_->AlignControls();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      QWidget* focus = QApplication::focusWidget();
      // A focused button wins over the default one: with the focus on one button and another set
      // as default, Return clicks the focused one.
      if (auto* button = qobject_cast<QPushButton*>(focus);
          button != nullptr && button->isEnabled()) {
        button->click();
        return;
      }
      // Return in a multi-line box never presses the default button, even when the box lets the
      // key through. Visibility is tested because click() also works on a hidden button.
      if (qobject_cast<QPlainTextEdit*>(focus) == nullptr && defaultButton != nullptr &&
          defaultButton->isVisible() && defaultButton->isEnabled()) {
        defaultButton->click();
        return;
      }
    }
    QMainWindow::keyPressEvent(event);
  }

  void dragEnterEvent(QDragEnterEvent* event) override {
    // Qt sends the moves and the drop only for a drag that was accepted on entering.
    if (!DroppedFiles(event).empty()) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    // Asked again at each move, because the answer changes with the box under the pointer.
    if (!DroppedFiles(event).empty()) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    const std::vector<String> files = DroppedFiles(event);
    if (files.empty()) return;
    event->acceptProposedAction();
    Dispatch([&](TObject* sender) { form_->OnDropFiles(sender, files); }, form_);
  }

  void closeEvent(QCloseEvent* event) override {
    // Stays true without a handler, so such a form closes; a handler refuses by setting it to
    // false through the reference.
    bool canClose = true;
    if (form_->OnCloseQuery) {
      Dispatch([&](TObject* sender) { form_->OnCloseQuery(sender, canClose); }, form_);
    }
    if (!canClose) {
      event->ignore();
      return;
    }
    QMainWindow::closeEvent(event);
    // Closing the main window ends the program, also while other windows are showing.
    if (Application() != nullptr && Application()->MainForm() == form_) Application()->Terminate();
  }

 private:
  // The local files a drag carries, when the form takes drops. A read-only box refuses a drop, and
  // the window does not take it in the box's place: the box is read-only while a run reads it.
  std::vector<String> DroppedFiles(const QDropEvent* event) const {
    std::vector<String> files;
    const QMimeData* data = event->mimeData();
    if (!form_->OnDropFiles || data == nullptr || !data->hasUrls()) return files;
    // The cast gives null for bare window and for other widgets, so only a read-only line edit
    // refuses here.
    const auto* box = qobject_cast<const QLineEdit*>(childAt(event->position().toPoint()));
    if (box != nullptr && box->isReadOnly()) return files;
    for (const QUrl& url : data->urls()) {
      // Other addresses are skipped: one file and one web link give a list of one, and links alone
      // give an empty list, which refuses the drag.
      if (url.isLocalFile()) files.push_back(FromQString(url.toLocalFile()));
    }
    return files;
  }

  TForm* form_;
  QWidget* client_;
};

struct FormNative : TControl::Native {
  explicit FormNative(FormWindow* window) : Native(window), window(window) {}
  QWidget* Container() const override { return window->Client(); }
  // Worked out from the window, as the central widget has no valid size before layout: 400 high
  // with a menu of 22 gives 378.
  QSize ClientSize() const override {
    const int menu =
        window->menuWidget() != nullptr ? window->menuWidget()->sizeHint().height() : 0;
    return {window->width(), window->height() - menu};
  }
  FormWindow* window;
};

// The cast holds because the constructor attaches a FormNative to every form.
FormWindow* Window(const TForm& form) { return static_cast<FormNative&>(form.Handle()).window; }

}  // namespace

QMainWindow* WindowOf(const TForm& form) { return Window(form); }

TForm::TForm(const char* name, TBorderStyle borderStyle) : TWinControl(nullptr, name) {
  auto* window = new FormWindow(this);
  Attach(std::make_unique<FormNative>(window));
  window->Client()->setObjectName(QString(name) + "Client");
  if (borderStyle == TBorderStyle::bsToolWindow) {
    window->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    window->setFixedSize(window->size());  // SetClientSize keeps it fixed at the size it gives
  }
}

// Runs before the base destructors, so the components go while the form's window still exists.
TForm::~TForm() { DestroyComponents(); }

String TForm::Caption() const { return FromQString(Window(*this)->windowTitle()); }
void TForm::SetCaption(const String& caption) { Window(*this)->setWindowTitle(ToQString(caption)); }
void TForm::SetPosition(int left, int top) { Window(*this)->move(left, top); }

void TForm::SetClientSize(int width, int height) {
  FormWindow* window = Window(*this);
  const int menu = window->menuWidget() != nullptr ? window->menuWidget()->sizeHint().height() : 0;
  // Equal limits mark a fixed window, which resize() would clamp to its old size, so the limits
  // themselves have to move. The menu is added on top: 300 asked with a menu of 22 makes the
  // window 322 high.
  if (window->minimumSize() == window->maximumSize() && window->minimumWidth() > 0) {
    window->setFixedSize(width, height + menu);
  } else {
    window->resize(width, height + menu);
  }
  // A hidden window hears of its new size only when shown.
  AlignControls();
}

void TForm::SetColor(TColor color) {
  QWidget* client = Window(*this)->Client();
  client->setAutoFillBackground(color != clDefault);
  QPalette palette = client->palette();
  // The colour is read as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
  if (color != clDefault) palette.setColor(QPalette::Window, QColor::fromRgb(color));
  client->setPalette(palette);
}

// The window takes ownership of the bar. The item holds it by QPointer, which turns null if the
// window deletes it first, so it is not deleted twice.
void TForm::SetMenu(TMainMenu* menu) { Window(*this)->setMenuBar(menu->Items()->Handle()->bar); }

void TForm::SetDefaultButton(TButton* button) {
  Window(*this)->defaultButton =
      button == nullptr ? nullptr : static_cast<QPushButton*>(button->Handle().widget.data());
}

void TForm::SetTabOrder(std::initializer_list<TWinControl*> order) {
  // Links neighbours in pairs: a, b, c sets a to b, then b to c. A list of one changes nothing.
  const TWinControl* previous = nullptr;
  for (TWinControl* control : order) {
    if (previous != nullptr) {
      QWidget::setTabOrder(previous->Handle().widget, control->Handle().widget);
    }
    previous = control;
  }
}

void TForm::SetActiveControl(TWinControl* control) { control->SetFocus(); }

TWinControl* TForm::ActiveControl() const {
  // Also while the window is not active: the control that takes the focus back when it is.
  QWidget* focus = Window(*this)->focusWidget();
  if (focus == nullptr) return nullptr;
  return dynamic_cast<TWinControl*>(ControlOf(focus));
}

// Callable from here because FormWindow makes this protected QWidget method public.
void TForm::SelectNext(bool forward) { Window(*this)->focusNextPrevChild(forward); }

void TForm::Show() {
  FormWindow* window = Window(*this);
  window->show();
  window->raise();
  window->activateWindow();
}

bool TForm::Showing() const { return Window(*this)->isVisible(); }
// Goes through closeEvent, so OnCloseQuery can still refuse.
void TForm::Close() { Window(*this)->close(); }

}  // namespace forms
