#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "forms/events.h"

namespace forms {

class TForm;
class TSaveDialog;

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
  // Several files may be chosen at once: Files holds each one's full path, FileName the first.
  bool MultiSelect = false;
  std::vector<String> Files;

  bool Execute();

  TForm* Owner() const { return owner_; }
  const String& Name() const { return name_; }
  // A save dialog's choice is a file to write.
  bool ForSaving() const { return forSaving_; }
  // The save dialog this is, or null.
  const TSaveDialog* SaveDialog() const;

 protected:
  TOpenDialog(TForm* owner, String name, bool forSaving)
      : owner_(owner), name_(std::move(name)), forSaving_(forSaving) {}

 private:
  TForm* owner_;
  String name_;
  bool forSaving_ = false;
};

// The system's save dialog: a file that exists is taken only once a question box has said "Yes"
// to replacing it; "No" shows the dialog again.
class TSaveDialog : public TOpenDialog {
 public:
  TSaveDialog(TForm* owner, String name) : TOpenDialog(owner, std::move(name), true) {}
  // Without, a file that exists is taken as any other name; what is written refuses it, or not.
  bool OverwritePrompt = true;
};

// Tests choose files here: the hook gets the dialog and answers full paths (one, unless the dialog
// takes several), or nothing to cancel.
using FileDialogHook = std::function<std::optional<std::vector<String>>(const TOpenDialog& dialog)>;
void SetFileDialogHook(FileDialogHook hook);

// A modal question with "Yes" and "No"; "No", the default button, Escape and the close box answer
// no. Whether the answer was yes.
bool AskYesNo(const String& text, const String& caption);
// A modal box that asks for a secret: the prompt over a box that shows a "*" for each character
// typed, "OK" and "Cancel". The text typed, or nothing when cancelled.
std::optional<String> AskSecret(const String& caption, const String& prompt);
// Tests answer the questions and the secret boxes here instead of a person; the box is not shown.
using QuestionHook = std::function<bool(const String& caption, const String& text)>;
void SetQuestionHook(QuestionHook hook);
using SecretHook =
    std::function<std::optional<String>(const String& caption, const String& prompt)>;
void SetSecretHook(SecretHook hook);

}  // namespace forms
