#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include "ui/vcl/events.h"

namespace vcl {

// The system's sans-serif in place of "MS Sans Serif", at the same pixel height.
QFont PixelFont(int pixelHeight, bool bold = false);

enum class TAlign { alNone, alTop, alBottom, alLeft };

// What every control adds to its Qt widget: its name (found by tests with findChild), its place in
// client pixels, and visibility as the control's own flag.
template <class Widget>
class TControl : public Widget {
 public:
  TControl(QWidget* parent, const char* name) : Widget(parent) { this->setObjectName(name); }

  void SetBounds(int left, int top, int width, int height) {
    this->setGeometry(left, top, width, height);
  }
  // True while the control itself is shown, also when its window is hidden.
  bool Visible() const { return this->isVisibleTo(this->parentWidget()); }
  void SetVisible(bool visible) { this->setVisible(visible); }
  bool Enabled() const { return this->isEnabled(); }
  void SetEnabled(bool enabled) { this->setEnabled(enabled); }
  // Kept to an edge of the form's client area as it resizes.
  void SetAlign(TAlign align) { this->setProperty("vclAlign", static_cast<int>(align)); }
};

// Places the aligned children of `client`: top, then bottom, then left.
void AlignControls(QWidget* client);

class TButton : public TControl<QPushButton> {
 public:
  TButton(QWidget* parent, const char* name, const QString& caption);
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  TNotifyEvent OnClick;
};

class TEdit : public TControl<QLineEdit> {
 public:
  TEdit(QWidget* parent, const char* name, const QString& accessibleName);
  QString Text() const { return text(); }
  void SetText(const QString& text) { setText(text); }
  // Shows this character in place of every typed one.
  void SetPasswordChar(QChar character);
  // A file dropped from the file manager puts its full path in the box.
  void SetAcceptFileDrops(bool accept) { acceptFileDrops_ = accept; }
  TNotifyEvent OnChange;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool acceptFileDrops_ = false;
};

class TLabel : public TControl<QLabel> {
 public:
  TLabel(QWidget* parent, const char* name, const QString& caption);
  QString Caption() const { return text(); }
  // Labels size themselves to their text.
  void SetCaption(const QString& caption);
  void SetFocusControl(QWidget* control) { setBuddy(control); }
};

class TPanel : public TControl<QFrame> {
 public:
  TPanel(QWidget* parent, const char* name);
};

class TStatusBar : public TControl<QStatusBar> {
 public:
  TStatusBar(QWidget* parent, const char* name);
  QString SimpleText() const { return text_->text(); }
  void SetSimpleText(const QString& text) { text_->setText(text); }

 private:
  QLabel* text_;
};

// Arrows that step the number in their associated edit box within Min to Max, without wrapping;
// the box itself still takes any text.
class TUpDown : public TControl<QWidget> {
 public:
  TUpDown(QWidget* parent, const char* name);
  void SetAssociate(TEdit* edit);
  int Min = 0;
  int Max = 100;
  int Position = 0;
  void Step(int delta);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TEdit* associate_ = nullptr;
  QToolButton* up_;
  QToolButton* down_;
};

class TMemo : public TControl<QPlainTextEdit> {
 public:
  TMemo(QWidget* parent, const char* name);
  void SetLines(const QStringList& lines) { setPlainText(lines.join('\n')); }
};

class TImage : public TControl<QLabel> {
 public:
  TImage(QWidget* parent, const char* name);
  // A transparent picture leaves out the colour of its bottom-left pixel.
  void SetPicture(const QPixmap& picture, bool transparent);
};

}  // namespace vcl
