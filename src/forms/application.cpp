#include <cctype>

#include "forms/backend.h"
#include "forms/dialogs.h"
#include "forms/forms.h"

namespace forms {
namespace {
TApplication* theApplication = nullptr;
}  // namespace

TApplication* Application() { return theApplication; }

void TApplication::HandleException(std::string_view message) {
  MessageDlg(errorText_ ? errorText_(message) : String(message), TMsgDlgType::mtStop, title_);
}

namespace backend {

void SetApplication(TApplication* application) { theApplication = application; }

String TitleFromProgramPath(const String& path) {
  const auto slash = path.find_last_of("/\\");
  String name = path.substr(slash == String::npos ? 0 : slash + 1);
  name = name.substr(0, name.find('.'));
  // The first letter stays as the file name has it; only the rest is lowered.
  for (std::size_t i = 1; i < name.size(); ++i) {
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  }
  return name;
}

}  // namespace backend
}  // namespace forms
