#include "forms/dialogs.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "forms/backend.h"
#include "forms/forms.h"

namespace forms {
namespace {

MessageHook& MessageHookRef() {
  static MessageHook hook;
  return hook;
}

FileDialogHook& FileDialogHookRef() {
  static FileDialogHook hook;
  return hook;
}

String CaptionFor(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtError:
      return "Error";
    case TMsgDlgType::mtInformation:
      return "Information";
    case TMsgDlgType::mtStop:
      break;
  }
  return Application()->Title();
}

// Paths are UTF-8 here; a plain std::string would be read in the ANSI code page on Windows.
std::filesystem::path PathOf(const String& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

String TextOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return String(text.begin(), text.end());
}

}  // namespace

void SetMessageHook(MessageHook hook) { MessageHookRef() = std::move(hook); }

void SetFileDialogHook(FileDialogHook hook) { FileDialogHookRef() = std::move(hook); }

void MessageDlg(const String& text, TMsgDlgType type, const String& caption) {
  const String title = caption.empty() ? CaptionFor(type) : caption;
  if (MessageHookRef()) {
    MessageHookRef()(type, title, text);
    return;
  }
  backend::ShowMessageBox(text, type, title);
}

bool TOpenDialog::Execute() {
  const std::optional<String> chosen =
      FileDialogHookRef() ? FileDialogHookRef()(*this) : backend::ShowOpenDialog(*this);
  if (!chosen || chosen->empty()) return false;
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(PathOf(*chosen), error);
  if (error) path = PathOf(*chosen);
  FileName = TextOf(path.lexically_normal());
  return true;
}

}  // namespace forms
