/*
 * Builds the program's message box, file dialog, yes-or-no question and hidden-text prompt from Qt
 * dialogs. Each function fills in its dialog, runs it modally and returns once it is closed, with
 * texts converted on the way in and out. Where there is an answer to give, cancelling comes back
 * as false or as no value.
 */
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "forms/backend.h"
#include "forms/qt/native.h"
#include "forms/qt/qt_text.h"

namespace forms::backend {

void ShowMessageBox(const String& text, TMsgDlgType type, const String& caption) {
  const QString shownText = ToQString(text);
  // With no active window the parent is null and the box stands on its own.
  QDialog box(QApplication::activeWindow());
  box.setWindowTitle(ToQString(caption));
  box.setModal(true);
  const QRect screen = (box.screen() ? box.screen() : QGuiApplication::primaryScreen())->geometry();

  auto* icon = new QLabel(&box);
  const auto standard = type == TMsgDlgType::mtInformation ? QStyle::SP_MessageBoxInformation
                                                           : QStyle::SP_MessageBoxCritical;
  icon->setPixmap(box.style()->standardIcon(standard).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);

  // Wrapped at word boundaries to at most half the screen's width.
  auto* label = new QLabel(shownText, &box);
  // Text such as "<b>" is shown as written, not taken as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const int widest = screen.width() / 2;
  int natural = 0;
  // The longest line sets the width, up to the limit. On a screen 1920 pixels wide the limit is
  // 960: a longest line of 300 gives a label of 302, and one of 1500 is wrapped at 960.
  for (const QString& line : shownText.split('\n')) {
    natural = std::max(natural, label->fontMetrics().horizontalAdvance(line) + 2);
  }
  label->setFixedWidth(std::min(natural, widest));
  label->setAccessibleName(box.windowTitle());

  // Escape rejects the dialog, which closes it as OK does.
  auto* ok = new QPushButton("OK", &box);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

  auto* layout = new QGridLayout(&box);
  layout->addWidget(icon, 0, 0);
  layout->addWidget(label, 0, 1);
  layout->addWidget(ok, 1, 0, 1, 2, Qt::AlignHCenter);
  // The layout holds the box at the size its contents need, so it cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The size must be settled before the move, which centres the box by its own rectangle.
  box.adjustSize();
  box.move(screen.center() - box.rect().center());
  ok->setFocus();
  box.exec();
}

std::optional<std::vector<String>> ShowOpenDialog(const TOpenDialog& dialog) {
  // The dialog belongs to its owner's window, or to none when it has no owner.
  QFileDialog shown(dialog.Owner() != nullptr ? WindowOf(*dialog.Owner()) : nullptr,
                    ToQString(dialog.Title));
  shown.setObjectName(ToQString(dialog.Name()));
  // A name that does not exist yet may be chosen, so a new output file can be named.
  shown.setFileMode(dialog.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
  shown.setAcceptMode(dialog.ForSaving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The shared code asks before a file is replaced, as on every system.
  shown.setOption(QFileDialog::DontConfirmOverwrite);
  // The filter text is just a label, since its pattern matches every file: "Reports" becomes
  // "Reports (*)".
  if (!dialog.Filter.empty()) shown.setNameFilter(ToQString(dialog.Filter) + " (*)");
  // Without a file name the dialog opens in the current directory; with one, that file is selected
  // beforehand.
  if (dialog.FileName.empty()) {
    shown.setDirectory(QDir::currentPath());
  } else {
    shown.selectFile(ToQString(dialog.FileName));
  }
  // Cancelling and an empty selection both give no value, so a returned list holds at least one
  // file.
  if (shown.exec() != QDialog::Accepted || shown.selectedFiles().isEmpty()) return std::nullopt;
  std::vector<String> files;
  for (const QString& file : shown.selectedFiles()) files.push_back(FromQString(file));
  return files;
}

bool ShowQuestion(const String& text, const String& caption) {
  QMessageBox box(QMessageBox::Question, ToQString(caption), ToQString(text),
                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  // Enter on the untouched box, Escape and the close box all answer No, so Yes takes a deliberate
  // choice.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<String> ShowSecretBox(const String& caption, const String& prompt) {
  QInputDialog box(QApplication::activeWindow());
  box.setWindowTitle(ToQString(caption));
  box.setLabelText(ToQString(prompt));
  box.setTextEchoMode(QLineEdit::Password);
  box.setInputMode(QInputDialog::TextInput);
  // No value means the prompt was cancelled; an empty string means it was accepted with nothing
  // typed.
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  return FromQString(box.textValue());
}

}  // namespace forms::backend
