/*
 * Implements the controls on Qt widgets. Each constructor makes its widget and hands it to Attach,
 * which stores the control's address on it, so that ControlOf can find the way back from a widget.
 * Methods then read and write the widget itself, which holds most of the state, while fonts and
 * colours are kept beside it. Qt's signals come back through Dispatch to the control's event
 * handlers.
 */
#include <QBitmap>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <limits>

#include "forms/qt/native.h"
#include "forms/qt/qt_text.h"

namespace forms {
namespace {

// The families are tried in order until one is installed. Height is in pixels and must be above
// zero, as setPixelSize requires.
QFont PixelFont(const TFont& font) {
  QFont shown;
  shown.setFamilies({"Liberation Sans", "Arial", "Helvetica", "Sans Serif"});
  shown.setStyleHint(QFont::SansSerif);
  shown.setPixelSize(font.Height);
  shown.setBold(font.Bold);
  return shown;
}

// The value is read as red, green, blue from the high byte down: 0xff0000 gives "#ff0000".
QString ColorName(TColor color) { return QColor::fromRgb(color).name(); }

// Setting a style sheet replaces the one before, so text colour and background are written
// together each time. A default colour is left out, and the widget's normal look shows through.
void ApplyColors(const TControl::Native& native) {
  QString style;
  if (native.font.Color != clDefault) style += "color: " + ColorName(native.font.Color) + ";";
  if (native.background != clDefault) style += "background: " + ColorName(native.background) + ";";
  native.widget->setStyleSheet(style);
}

// The marker character carries doubled ampersands past the removal of single ones: "&Save && Quit"
// becomes "Save & Quit".
QString WithoutAccelerator(QString caption) {
  return caption.replace("&&", "\x01").remove('&').replace("\x01", "&");
}

// Answers one style question, the character that hides a password, and leaves the others to the
// normal style.
class PasswordCharStyle : public QProxyStyle {
 public:
  explicit PasswordCharStyle(QChar character) : character_(character) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return character_.unicode();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  QChar character_;
};

// A read-only box takes no drop either: it is read-only while a run reads it.
class LineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // Set through TEdit::SetAcceptFileDrops. While false, a dropped file is handled as QLineEdit
  // handles any other drop.
  bool acceptFileDrops = false;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (isReadOnly()) {
      event->ignore();
    } else if (TakesFile(event->mimeData())) {
      event->acceptProposedAction();
    } else {
      QLineEdit::dragEnterEvent(event);
    }
  }
  void dropEvent(QDropEvent* event) override {
    // Asked again at the drop, since the box may have become read-only while the drag was over it.
    if (isReadOnly()) {
      event->ignore();
    } else if (TakesFile(event->mimeData())) {
      // The first file's path replaces the whole text, and further files are not used. Going
      // through SetText raises OnChange as typing does. The cast holds because TEdit is what
      // creates this widget.
      static_cast<TEdit*>(ControlOf(this))
          ->SetText(FromQString(event->mimeData()->urls().first().toLocalFile()));
      event->acceptProposedAction();
    } else {
      QLineEdit::dropEvent(event);
    }
  }

 private:
  bool TakesFile(const QMimeData* data) const {
    // The order matters: first() may not be called on an empty list, so hasUrls is asked before
    // it.
    return acceptFileDrops && data->hasUrls() && data->urls().first().isLocalFile();
  }
};

// The arrows of an up-down; the arrow keys in its box step it too.
class UpDownWidget : public QWidget {
 public:
  explicit UpDownWidget(QWidget* parent, TUpDown* owner)
      : QWidget(parent), owner_(owner), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAccessibleName("Up");
    down_->setAccessibleName("Down");
    for (QToolButton* arrow : {up_, down_}) {
      // Holding an arrow down keeps stepping, and a click on it leaves the focus where it was, in
      // the number's box for instance.
      arrow->setAutoRepeat(true);
      arrow->setFocusPolicy(Qt::NoFocus);
    }
    QObject::connect(up_, &QToolButton::clicked, this, [this] { owner_->Click(TUpDown::btNext); });
    QObject::connect(down_, &QToolButton::clicked, this,
                     [this] { owner_->Click(TUpDown::btPrev); });
  }

 protected:
  // Sees the events of the box that SetAssociate installed it on. Up and Down step the number, and
  // returning true keeps the box from handling the key as well; other events pass on. Comparing
  // with the present associate means that a box associated earlier gets its arrow keys back.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (owner_->Associate() != nullptr && watched == owner_->Associate()->Handle().widget.data() &&
        event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        owner_->Click(key == Qt::Key_Up ? TUpDown::btNext : TUpDown::btPrev);
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The lower arrow takes the odd pixel: a height of 21 gives 10 and 11.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
  }

 private:
  TUpDown* owner_;
  QToolButton* up_;
  QToolButton* down_;
};

// Adds to the common native object the label that shows the bar's text. The stretch of 1 lets the
// label take the width that other widgets in the bar leave free.
class StatusNative : public TControl::Native {
 public:
  explicit StatusNative(QStatusBar* bar) : Native(bar), text(new QLabel(bar)) {
    bar->addWidget(text, 1);
  }
  QLabel* text;
};

// The cast is unchecked: Widget must be the class the control's constructor attached, or a base of
// it.
template <class Widget>
Widget* WidgetOf(const TControl& control) {
  return static_cast<Widget*>(control.Handle().widget.data());
}

QWidget* ParentWidget(TWinControl* parent) {
  return parent == nullptr ? nullptr : parent->Handle().Container();
}

}  // namespace

// Climbs from the widget through its parents to the nearest one with a control, so an arrow button
// inside an up-down leads to the up-down. Gives null when no widget on the way belongs to a
// control.
TControl* ControlOf(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    const QVariant control = widget->property("vclControl");
    if (control.isValid()) return static_cast<TControl*>(control.value<void*>());
  }
  return nullptr;
}

// Joins the parent's list in the order of creation, which is also the order in which AlignControls
// stacks controls of the same alignment.
TControl::TControl(TWinControl* parent, String name)
    : TComponent(parent, std::move(name)), parent_(parent) {
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

// The owned parts go while the widget still exists. Leaving the parent's list keeps a later
// AlignControls from reaching a destroyed control.
TControl::~TControl() {
  DestroyComponents();
  if (parent_ != nullptr) std::erase(parent_->controls_, this);
}

// Takes ownership of the native object. A constructor must call it before any method that uses the
// widget, such as SetCaption or SetAccessibleName.
void TControl::Attach(std::unique_ptr<Native> native) {
  native_ = std::move(native);
  // Tests find controls by name, as the system's accessibility tools do.
  native_->widget->setObjectName(QString::fromStdString(Name()));
  // Stored as a TControl pointer turned into void*, so ControlOf must cast it back to exactly
  // TControl before any further cast.
  native_->widget->setProperty("vclControl", QVariant::fromValue<void*>(this));
  native_->widget->setFont(PixelFont(native_->font));
}

void TControl::SetBounds(int left, int top, int width, int height) {
  QWidget* widget = native_->widget;
  // For a control inside a status bar, left and top have no effect.
  if (qobject_cast<QStatusBar*>(widget->parentWidget()) != nullptr) {
    widget->setFixedSize(width, height);  // the bar's layout places it
    return;
  }
  widget->setGeometry(left, top, width, height);
}

int TControl::Left() const { return native_->widget->x(); }
int TControl::Top() const { return native_->widget->y(); }
int TControl::Width() const { return native_->widget->width(); }
int TControl::Height() const { return native_->widget->height(); }

bool TControl::Visible() const {
  const QWidget* widget = native_->widget;
  // A child reports its own setting even while its window is hidden, when isVisible would be false
  // for it. A window reports whether it is really showing.
  return widget->isWindow() ? widget->isVisible() : widget->isVisibleTo(widget->parentWidget());
}

void TControl::SetVisible(bool visible) { native_->widget->setVisible(visible); }
bool TControl::Enabled() const { return native_->widget->isEnabled(); }
void TControl::SetEnabled(bool enabled) { native_->widget->setEnabled(enabled); }

// The parent lays out all its aligned controls again, as one control's new edge can move the
// others.
void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_ != nullptr) parent_->AlignControls();
}

void TControl::SetFont(const TFont& font) {
  // Stored before ApplyColors runs, which takes the text colour from here.
  native_->font = font;
  native_->widget->setFont(PixelFont(font));
  ApplyColors(*native_);
}

void TControl::SetHint(const String& hint) { native_->widget->setToolTip(ToQString(hint)); }

void TControl::SetAccessibleName(const String& name) {
  native_->widget->setAccessibleName(ToQString(name));
}

int TWinControl::ClientWidth() const { return Handle().ClientSize().width(); }
int TWinControl::ClientHeight() const { return Handle().ClientSize().height(); }
bool TWinControl::Focused() const { return Handle().widget->hasFocus(); }
void TWinControl::SetFocus() { Handle().widget->setFocus(); }

TButton::TButton(TWinControl* parent, const char* name, const String& caption)
    : TWinControl(parent, name) {
  auto* button = new QPushButton(ParentWidget(parent));
  // In a dialog, an auto-default button can become the one Enter presses without having been named
  // the default.
  button->setAutoDefault(false);
  Attach(std::make_unique<Native>(button));
  SetCaption(caption);
  // OnClick is looked up at the click, so the form can set it after making the button.
  QObject::connect(button, &QPushButton::clicked, button, [this] { Dispatch(OnClick, this); });
}

String TButton::Caption() const { return FromQString(WidgetOf<QPushButton>(*this)->text()); }

void TButton::SetCaption(const String& caption) {
  auto* button = WidgetOf<QPushButton>(*this);
  button->setText(ToQString(caption));
  // Accessibility tools get the caption without its shortcut mark or outer blanks: " &Start " is
  // announced as "Start".
  button->setAccessibleName(WithoutAccelerator(button->text()).trimmed());
}

// Takes the same path as a mouse click and so raises OnClick; Qt ignores it while the button is
// disabled.
void TButton::Click() { WidgetOf<QPushButton>(*this)->click(); }

TCheckBox::TCheckBox(TWinControl* parent, const char* name, const String& caption)
    : TWinControl(parent, name) {
  auto* box = new QCheckBox(ToQString(caption), ParentWidget(parent));
  Attach(std::make_unique<Native>(box));
  box->setAccessibleName(WithoutAccelerator(box->text()).trimmed());
}

bool TCheckBox::Checked() const { return WidgetOf<QCheckBox>(*this)->isChecked(); }
void TCheckBox::SetChecked(bool checked) { WidgetOf<QCheckBox>(*this)->setChecked(checked); }
void TCheckBox::Click() { WidgetOf<QCheckBox>(*this)->click(); }

TEdit::TEdit(TWinControl* parent, const char* name, const String& accessibleName)
    : TWinControl(parent, name) {
  auto* edit = new LineEdit(ParentWidget(parent));
  // An edit box takes any length; whatever limit a box has is its form's to set.
  edit->setMaxLength(std::numeric_limits<int>::max());
  Attach(std::make_unique<Native>(edit));
  SetAccessibleName(accessibleName);
  // This signal comes for text set by the program as well as for typing, so SetText and a step of
  // an up-down raise OnChange too. Setting the text already there raises nothing.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { Dispatch(OnChange, this); });
}

String TEdit::Text() const { return FromQString(WidgetOf<QLineEdit>(*this)->text()); }
void TEdit::SetText(const String& text) { WidgetOf<QLineEdit>(*this)->setText(ToQString(text)); }

void TEdit::SetPasswordChar(char character) {
  auto* edit = WidgetOf<QLineEdit>(*this);
  auto* style = new PasswordCharStyle(QChar::fromLatin1(character));
  // A widget does not own the style given to it; making the box its parent destroys the style with
  // the box.
  style->setParent(edit);
  edit->setStyle(style);
  edit->setEchoMode(QLineEdit::Password);
}

bool TEdit::ReadOnly() const { return WidgetOf<QLineEdit>(*this)->isReadOnly(); }
void TEdit::SetReadOnly(bool readOnly) { WidgetOf<QLineEdit>(*this)->setReadOnly(readOnly); }

// Counts whole characters, where Qt counts UTF-16 units. After one emoji, which takes two units,
// Qt's cursor is at 2 and this gives 1.
int TEdit::SelStart() const {
  const auto* edit = WidgetOf<QLineEdit>(*this);
  return static_cast<int>(edit->text().left(edit->cursorPosition()).toUcs4().size());
}

// The reverse of SelStart: the position is held within the text, then the characters before it are
// turned back into UTF-16 to count their units. Position 1 after a leading emoji puts Qt's cursor
// at 2.
void TEdit::SetSelStart(int position) {
  auto* edit = WidgetOf<QLineEdit>(*this);
  const QList<uint> characters = edit->text().toUcs4();
  const int shown = std::clamp(position, 0, static_cast<int>(characters.size()));
  edit->setCursorPosition(static_cast<int>(
      QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), shown).size()));
}

void TEdit::SetAcceptFileDrops(bool accept) {
  // The second cast relies on the constructor having made a LineEdit.
  static_cast<LineEdit*>(WidgetOf<QLineEdit>(*this))->acceptFileDrops = accept;
}

TLabel::TLabel(TWinControl* parent, const char* name, const String& caption)
    : TControl(parent, name) {
  Attach(std::make_unique<Native>(new QLabel(ParentWidget(parent))));
  SetCaption(caption);
}

String TLabel::Caption() const { return FromQString(WidgetOf<QLabel>(*this)->text()); }

void TLabel::SetCaption(const String& caption) {
  auto* label = WidgetOf<QLabel>(*this);
  label->setText(ToQString(caption));
  // The label is fitted to each new caption, so a size given earlier by SetBounds is lost.
  label->resize(label->sizeHint());
}

// The shortcut letter in the label's caption now moves the focus to this control, which must not
// be null.
void TLabel::SetFocusControl(TWinControl* control) {
  WidgetOf<QLabel>(*this)->setBuddy(control->Handle().widget);
}

TPanel::TPanel(TWinControl* parent, const char* name) : TWinControl(parent, name) {
  auto* frame = new QFrame(ParentWidget(parent));
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setLineWidth(1);
  Attach(std::make_unique<Native>(frame));
}

TStatusBar::TStatusBar(TWinControl* parent, const char* name) : TWinControl(parent, name) {
  auto* bar = new QStatusBar(ParentWidget(parent));
  // Attach keeps this as a plain Native. SimpleText and SetSimpleText cast it back, which holds
  // because this constructor attaches no other kind.
  auto native = std::make_unique<StatusNative>(bar);
  native->text->setObjectName(QString(name) + "Text");
  Attach(std::move(native));
  SetAccessibleName("Status");
}

String TStatusBar::SimpleText() const {
  return FromQString(static_cast<const StatusNative&>(Handle()).text->text());
}

void TStatusBar::SetSimpleText(const String& text) {
  static_cast<StatusNative&>(Handle()).text->setText(ToQString(text));
}

TProgressBar::TProgressBar(TWinControl* parent, const char* name) : TWinControl(parent, name) {
  auto* bar = new QProgressBar(ParentWidget(parent));
  bar->setRange(0, max_);
  bar->setTextVisible(false);
  // In a status bar the progress bar joins the permanent widgets at the right-hand end. From then
  // on the bar's layout places it, and SetBounds sets just its size.
  if (auto* status = qobject_cast<QStatusBar*>(bar->parentWidget())) {
    status->addPermanentWidget(bar);
  }
  Attach(std::make_unique<Native>(bar));
}

// Qt shows a moving busy bar for a maximum of 0, and resets a position that falls outside the new
// range.
void TProgressBar::SetMax(int max) {
  max_ = max;
  WidgetOf<QProgressBar>(*this)->setRange(0, max);
}

int TProgressBar::Position() const { return WidgetOf<QProgressBar>(*this)->value(); }
// Qt ignores a position outside the range rather than moving it to the nearest end.
void TProgressBar::SetPosition(int position) { WidgetOf<QProgressBar>(*this)->setValue(position); }

TUpDown::TUpDown(TWinControl* parent, const char* name) : TWinControl(parent, name) {
  Attach(std::make_unique<Native>(new UpDownWidget(ParentWidget(parent), this)));
}

// The edit must not be null. The filter brings its key presses to UpDownWidget::eventFilter, and
// Click reads and writes its text.
void TUpDown::SetAssociate(TEdit* edit) {
  associate_ = edit;
  edit->Handle().widget->installEventFilter(Handle().widget);
}

// A new memo is read-only, but its text can still be selected by mouse or keyboard. Tab moves the
// focus on instead of entering a tab character.
TMemo::TMemo(TWinControl* parent, const char* name) : TWinControl(parent, name) {
  auto* memo = new QPlainTextEdit(ParentWidget(parent));
  memo->setReadOnly(true);
  memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->setTabChangesFocus(true);
  Attach(std::make_unique<Native>(memo));
}

// An empty memo gives one empty line, not an empty list, because splitting an empty text yields
// one part.
std::vector<String> TMemo::Lines() const {
  std::vector<String> lines;
  for (const QString& line : WidgetOf<QPlainTextEdit>(*this)->toPlainText().split('\n')) {
    lines.push_back(FromQString(line));
  }
  return lines;
}

// Lines are joined with line breaks, so an entry that contains one comes back from Lines as two.
void TMemo::SetLines(const std::vector<String>& lines) {
  QStringList shown;
  for (const String& line : lines) shown << ToQString(line);
  WidgetOf<QPlainTextEdit>(*this)->setPlainText(shown.join('\n'));
}

void TMemo::SetColor(TColor color) {
  // Kept in the native object so that a later SetFont, which rebuilds the style sheet, does not
  // drop the background.
  Handle().background = color;
  ApplyColors(Handle());
}

bool TMemo::ReadOnly() const { return WidgetOf<QPlainTextEdit>(*this)->isReadOnly(); }

void TMemo::SetReadOnly(bool readOnly) {
  auto* memo = WidgetOf<QPlainTextEdit>(*this);
  memo->setReadOnly(readOnly);
  // Must follow setReadOnly, which replaces these flags with its own choice.
  memo->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                         : Qt::TextEditorInteraction);
}

TImage::TImage(TWinControl* parent, const char* name) : TControl(parent, name) {
  auto* image = new QLabel(ParentWidget(parent));
  image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image->setAttribute(Qt::WA_TranslucentBackground);
  Attach(std::make_unique<Native>(image));
}

// With transparent set, the colour of the bottom-left pixel becomes see-through wherever it
// occurs; in a picture 16 pixels high that is the pixel at (0, 15). A picture that cannot be
// loaded has no pixel to read, so the mask is skipped and the label stays blank.
void TImage::SetPicture(const String& resourceName, bool transparent) {
  const QPixmap picture(":/" + ToQString(resourceName) + ".bmp");
  QPixmap shown = picture;
  if (transparent && !picture.isNull()) {
    const QColor key = picture.toImage().pixelColor(0, picture.height() - 1);
    shown.setMask(picture.createMaskFromColor(key, Qt::MaskInColor));
  }
  WidgetOf<QLabel>(*this)->setPixmap(shown);
}

// The picture's own size, which the control's bounds do not change; 0 while there is no picture.
int TImage::PictureWidth() const { return WidgetOf<QLabel>(*this)->pixmap().width(); }
int TImage::PictureHeight() const { return WidgetOf<QLabel>(*this)->pixmap().height(); }

}  // namespace forms
