/*
 * Builds a window's child controls out of Qt widgets and puts aligned ones in their places.
 * Buttons and edit boxes connect a Qt signal to their OnClick or OnChange member, which is read
 * when the signal comes, so a handler may be set after construction; it runs through Dispatch.
 * TUpDown works on the TEdit given to SetAssociate: arrow clicks and the box's Up and Down keys
 * both end in Step, which writes the number back. AlignControls stands apart and works on the
 * children of a client area.
 */
#include "ui/vcl/controls.h"

#include <QBitmap>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QProxyStyle>
#include <QUrl>
#include <limits>

namespace vcl {

// The style hint lets Qt pick another sans-serif when none of the families is installed. The size
// is in pixels, not points, so text keeps its proportion to controls at fixed pixel positions.
QFont PixelFont(int pixelHeight, bool bold) {
  QFont font;
  font.setFamilies({"Liberation Sans", "Arial", "Helvetica", "Sans Serif"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

// Hands out the client's rectangle from the outside in, each aligned control taking its strip off
// `free`. In a 400x300 client a 30-high top control gets y 0, a 19-high bottom one y 281 (bottom()
// is 299, hence the + 1), and a left one y 30 and height 251. Controls of one alignment stack in
// the order of the children; one without the vclAlign property keeps its place.
void AlignControls(QWidget* client) {
  QRect free = client->rect();
  for (const TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft}) {
    for (QObject* child : client->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget == nullptr || widget->isWindow()) continue;
      const QVariant align = widget->property("vclAlign");
      if (!align.isValid() || align.toInt() != static_cast<int>(pass)) continue;
      if (pass == TAlign::alTop) {
        widget->setGeometry(free.left(), free.top(), free.width(), widget->height());
        free.setTop(free.top() + widget->height());
      } else if (pass == TAlign::alBottom) {
        widget->setGeometry(free.left(), free.bottom() + 1 - widget->height(), free.width(),
                            widget->height());
        free.setBottom(free.bottom() - widget->height());
      } else {
        widget->setGeometry(free.left(), free.top(), widget->width(), free.height());
        free.setLeft(free.left() + widget->width());
      }
    }
  }
}

namespace {

// A doubled && stands for a real ampersand, so it is parked as \x01 while the single marks are
// removed: "Save && &Exit" becomes "Save & Exit".
QString WithoutAccelerator(QString caption) {
  return caption.replace("&&", "\x01").remove('&').replace("\x01", "&");
}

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

}  // namespace

TButton::TButton(QWidget* parent, const char* name, const QString& caption)
    : TControl(parent, name) {
  SetCaption(caption);
  setAutoDefault(false);
  QObject::connect(this, &QPushButton::clicked, this, [this] { Dispatch(OnClick, this); });
}

void TButton::SetCaption(const QString& caption) {
  setText(caption);
  setAccessibleName(WithoutAccelerator(caption).trimmed());
}

TEdit::TEdit(QWidget* parent, const char* name, const QString& accessibleName)
    : TControl(parent, name) {
  setAccessibleName(accessibleName);
  // An edit box takes any length; whatever limit a box has is its form's to set.
  setMaxLength(std::numeric_limits<int>::max());
  QObject::connect(this, &QLineEdit::textChanged, this, [this] { Dispatch(OnChange, this); });
}

void TEdit::SetPasswordChar(QChar character) {
  auto* style = new PasswordCharStyle(character);
  // setStyle does not take ownership, so the box is made the style's parent and deletes it.
  style->setParent(this);
  setStyle(style);
  setEchoMode(QLineEdit::Password);
}

// A read-only box takes no drop either: it is read-only while a run reads it.
void TEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (isReadOnly()) {
    event->ignore();
    return;
  }
  if (acceptFileDrops_ && event->mimeData()->hasUrls() &&
      event->mimeData()->urls().first().isLocalFile()) {
    event->acceptProposedAction();
    return;
  }
  QLineEdit::dragEnterEvent(event);
}

// Tests again what dragEnterEvent tested, since the box may have turned read-only in between. A
// local file's path replaces the whole text, where QLineEdit would insert the dropped text; of
// several files the first one counts.
void TEdit::dropEvent(QDropEvent* event) {
  if (isReadOnly()) {
    event->ignore();
    return;
  }
  if (acceptFileDrops_ && event->mimeData()->hasUrls() &&
      event->mimeData()->urls().first().isLocalFile()) {
    SetText(event->mimeData()->urls().first().toLocalFile());
    event->acceptProposedAction();
    return;
  }
  QLineEdit::dropEvent(event);
}

TLabel::TLabel(QWidget* parent, const char* name, const QString& caption) : TControl(parent, name) {
  SetCaption(caption);
}

void TLabel::SetCaption(const QString& caption) {
  setText(caption);
  resize(sizeHint());
}

TPanel::TPanel(QWidget* parent, const char* name) : TControl(parent, name) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
}

TStatusBar::TStatusBar(QWidget* parent, const char* name)
    : TControl(parent, name), text_(new QLabel(this)) {
  text_->setObjectName(QString(name) + "Text");
  addWidget(text_, 1);
  setAccessibleName("Status");
}

TUpDown::TUpDown(QWidget* parent, const char* name)
    : TControl(parent, name), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  up_->setObjectName(QString(name) + "Up");
  down_->setObjectName(QString(name) + "Down");
  up_->setAccessibleName("Up");
  down_->setAccessibleName("Down");
  for (QToolButton* arrow : {up_, down_}) {
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
  }
  QObject::connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
  QObject::connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::SetAssociate(TEdit* edit) {
  associate_ = edit;
  edit->installEventFilter(this);
}

// Moves the number by `delta` and writes it to the box. With Min 1, Max 99 and Position 5, a typed
// 20 steps up to 21, while 500 or an empty box is passed over and gives 6. At a limit the clamp
// holds the number, yet the text is still rewritten. Min must not exceed Max, as std::clamp
// requires.
void TUpDown::Step(int delta) {
  if (associate_ != nullptr && associate_->isReadOnly()) return;  // its box takes no input now
  if (associate_ != nullptr) {
    // The box may have been typed into: step from its number when it holds one in range.
    bool isNumber = false;
    const int typed = associate_->Text().trimmed().toInt(&isNumber);
    if (isNumber && typed >= Min && typed <= Max) Position = typed;
  }
  Position = std::clamp(Position + delta, Min, Max);
  if (associate_ != nullptr) associate_->SetText(QString::number(Position));
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == associate_ && event->type() == QEvent::KeyPress && isEnabled()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? 1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TUpDown::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  down_->setGeometry(0, half, width(), height() - half);
}

TMemo::TMemo(QWidget* parent, const char* name) : TControl(parent, name) {
  setReadOnly(true);
  // Comes after setReadOnly, which sets interaction flags of its own and would replace these.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

TImage::TImage(QWidget* parent, const char* name) : TControl(parent, name) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setAttribute(Qt::WA_TranslucentBackground);
}

void TImage::SetPicture(const QPixmap& picture, bool transparent) {
  QPixmap shown = picture;
  if (transparent && !picture.isNull()) {
    // The bottom-left pixel names the transparent colour, and pixels of that colour are masked out
    // anywhere in the picture, not just around its edge. A null picture has no such pixel to read,
    // hence the test.
    const QColor key = picture.toImage().pixelColor(0, picture.height() - 1);
    shown.setMask(picture.createMaskFromColor(key, Qt::MaskInColor));
  }
  setPixmap(shown);
}

}  // namespace vcl
