/*
 * Shows message boxes and the file-open dialog, or hands them to a hook when one is set. The two
 * hooks live in function-local statics shared by the whole program, and setting an empty one
 * brings the real dialogs back. Both real dialogs run an event loop of their own until they are
 * closed, so timers and queued calls go on meanwhile.
 */
#include "ui/vcl/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <utility>

#include "ui/vcl/forms.h"

namespace vcl {
namespace {

MessageHook& MessageHookRef() {
  static MessageHook hook;
  return hook;
}

FileDialogHook& FileDialogHookRef() {
  static FileDialogHook hook;
  return hook;
}

QString CaptionFor(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtError:
      return "Error";
    case TMsgDlgType::mtInformation:
      return "Information";
    case TMsgDlgType::mtStop:
      break;
  }
  // Reached for mtStop; the TApplication must exist by then, as Application() is null without one.
  return Application()->Title();
}

}  // namespace

void SetMessageHook(MessageHook hook) { MessageHookRef() = std::move(hook); }

void SetFileDialogHook(FileDialogHook hook) { FileDialogHookRef() = std::move(hook); }

void MessageDlg(const QString& text, TMsgDlgType type, const QString& caption) {
  const QString title = caption.isEmpty() ? CaptionFor(type) : caption;
  if (MessageHookRef()) {
    MessageHookRef()(type, title, text);
    return;
  }

  QDialog box(QApplication::activeWindow());
  box.setWindowTitle(title);
  box.setModal(true);
  const QRect screen = (box.screen() ? box.screen() : QGuiApplication::primaryScreen())->geometry();

  auto* icon = new QLabel(&box);
  const auto standard = type == TMsgDlgType::mtInformation ? QStyle::SP_MessageBoxInformation
                                                           : QStyle::SP_MessageBoxCritical;
  icon->setPixmap(box.style()->standardIcon(standard).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);

  // Wrapped at word boundaries to at most half the screen's width.
  auto* label = new QLabel(text, &box);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const int widest = screen.width() / 2;
  int natural = 0;
  // The widest line sets the width, with 2 pixels to spare. On a 1920-pixel screen a longest line
  // of 300 gives 302, while one of 1500 is held to 960 and wraps.
  for (const QString& line : text.split('\n')) {
    natural = std::max(natural, label->fontMetrics().horizontalAdvance(line) + 2);
  }
  label->setFixedWidth(std::min(natural, widest));
  label->setAccessibleName(title);

  auto* ok = new QPushButton("OK", &box);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

  auto* layout = new QGridLayout(&box);
  layout->addWidget(icon, 0, 0);
  layout->addWidget(label, 0, 1);
  layout->addWidget(ok, 1, 0, 1, 2, Qt::AlignHCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Gives the box its final size first, as the centring below uses its rectangle.
  box.adjustSize();
  box.move(screen.center() - box.rect().center());
  ok->setFocus();
  box.exec();
}

bool TOpenDialog::Execute() {
  std::optional<QString> chosen;
  if (FileDialogHookRef()) {
    chosen = FileDialogHookRef()(*this);
  } else {
    QFileDialog dialog(owner_, Title);
    dialog.setObjectName(name_);
    // A name that does not exist yet may be chosen, so a new output file can be named.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!Filter.isEmpty()) dialog.setNameFilter(Filter + " (*)");
    if (FileName.isEmpty()) {
      dialog.setDirectory(QDir::currentPath());
    } else {
      dialog.selectFile(FileName);
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = dialog.selectedFiles().first();
    }
  }
  if (!chosen || chosen->isEmpty()) return false;
  // Made absolute while the old current directory still holds, since a relative path is resolved
  // against it; the directory changes after that. A cancelled choice has returned above and leaves
  // FileName as it was.
  FileName = QFileInfo(*chosen).absoluteFilePath();
  QDir::setCurrent(QFileInfo(FileName).absolutePath());
  return true;
}

}  // namespace vcl
