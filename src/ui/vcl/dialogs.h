#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace vcl {

enum class TMsgDlgType { mtError, mtInformation, mtStop };

// A modal message box with the type's icon and one "OK"; returns when it is closed. The caption
// follows the type ("Error", "Information"); the stop box of the default error report takes the
// application's title.
void MessageDlg(const QString& text, TMsgDlgType type, const QString& caption = {});

// Tests answer message boxes here instead of a person: the hook gets each box's type, caption
// and text, and the box is not shown.
using MessageHook =
    std::function<void(TMsgDlgType type, const QString& caption, const QString& text)>;
void SetMessageHook(MessageHook hook);

// The system's file-open dialog. A confirmed choice leaves the chosen file's folder as the
// current directory, which decides where the working file of a run goes.
class TOpenDialog {
 public:
  explicit TOpenDialog(QWidget* owner, QString name) : owner_(owner), name_(std::move(name)) {}

  QString Title;
  QString Filter;  // a description only: every file is listed
  QString FileName;

  bool Execute();

 private:
  QWidget* owner_;
  QString name_;
};

// Tests choose files here: the hook gets the dialog and answers a full path, or nothing to cancel.
using FileDialogHook = std::function<std::optional<QString>(const TOpenDialog& dialog)>;
void SetFileDialogHook(FileDialogHook hook);

}  // namespace vcl
