#pragma once

#include <functional>
#include <optional>

#include "forms/events.h"

namespace forms {

class TForm;

enum class TMsgDlgType { mtError, mtInformation, mtStop };

// A modal message box: the caption follows the type ("Error", "Information"; the stop box of the
// default error report takes the application's title), the system's icon for the type, the text
// wrapped at half the screen's width, and one centred "OK" that Enter and Escape both press.
// Returns when it is closed.
void MessageDlg(const String& text, TMsgDlgType type, const String& caption = {});

// Tests answer message boxes here instead of a person: the hook gets each box's type, caption
// and text, and the box is not shown.
using MessageHook =
    std::function<void(TMsgDlgType type, const String& caption, const String& text)>;
void SetMessageHook(MessageHook hook);

// The system's file-open dialog. A confirmed choice gives the chosen file's full path; the
// process's current folder stays as it was.
class TOpenDialog {
 public:
  TOpenDialog(TForm* owner, String name) : owner_(owner), name_(std::move(name)) {}

  String Title;
  // A description only: every file is listed under it. With none, the dialog has no filter.
  String Filter;
  String FileName;

  bool Execute();

  TForm* Owner() const { return owner_; }
  const String& Name() const { return name_; }

 private:
  TForm* owner_;
  String name_;
};

// Tests choose files here: the hook gets the dialog and answers a full path, or nothing to cancel.
using FileDialogHook = std::function<std::optional<String>(const TOpenDialog& dialog)>;
void SetFileDialogHook(FileDialogHook hook);

}  // namespace forms
