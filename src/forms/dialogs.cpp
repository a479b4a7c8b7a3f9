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

QuestionHook& QuestionHookRef() {
  static QuestionHook hook;
  return hook;
}

SecretHook& SecretHookRef() {
  static SecretHook hook;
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

String FullPath(const String& chosen) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(PathOf(chosen), error);
  if (error) path = PathOf(chosen);
  return TextOf(path.lexically_normal());
}

// Asked in the shared code, so that both systems ask alike and tests answer it as any question.
bool MayReplace(const String& file, const String& title) {
  std::error_code error;
  if (!std::filesystem::exists(PathOf(file), error)) return true;
  return AskYesNo(TextOf(PathOf(file).filename()) + " already exists.\nDo you want to replace it?",
                  title.empty() ? "Save As" : title);
}

}  // namespace

void SetMessageHook(MessageHook hook) { MessageHookRef() = std::move(hook); }

void SetFileDialogHook(FileDialogHook hook) { FileDialogHookRef() = std::move(hook); }

void SetQuestionHook(QuestionHook hook) { QuestionHookRef() = std::move(hook); }

void SetSecretHook(SecretHook hook) { SecretHookRef() = std::move(hook); }

bool AskYesNo(const String& text, const String& caption) {
  if (QuestionHookRef()) return QuestionHookRef()(caption, text);
  return backend::ShowQuestion(text, caption);
}

std::optional<String> AskSecret(const String& caption, const String& prompt) {
  if (SecretHookRef()) return SecretHookRef()(caption, prompt);
  return backend::ShowSecretBox(caption, prompt);
}

void MessageDlg(const String& text, TMsgDlgType type, const String& caption) {
  const String title = caption.empty() ? CaptionFor(type) : caption;
  if (MessageHookRef()) {
    MessageHookRef()(type, title, text);
    return;
  }
  backend::ShowMessageBox(text, type, title);
}

const TSaveDialog* TOpenDialog::SaveDialog() const {
  return forSaving_ ? static_cast<const TSaveDialog*>(this) : nullptr;
}

bool TOpenDialog::Execute() {
  for (;;) {
    const std::optional<std::vector<String>> chosen =
        FileDialogHookRef() ? FileDialogHookRef()(*this) : backend::ShowOpenDialog(*this);
    if (!chosen || chosen->empty() || chosen->front().empty()) return false;
    std::vector<String> files;
    for (const String& file : *chosen) {
      if (!file.empty()) files.push_back(FullPath(file));
      if (!MultiSelect) break;
    }
    if (SaveDialog() != nullptr && SaveDialog()->OverwritePrompt &&
        !MayReplace(files.front(), Title)) {
      FileName = files.front();
      continue;
    }
    Files = std::move(files);
    FileName = Files.front();
    return true;
  }
}

}  // namespace forms
