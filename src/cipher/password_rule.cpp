#include "cipher/password_rule.h"

#include <map>
#include <optional>

#include "platform/secrets.h"
#include "text/code_page.h"

namespace kelvane {

std::variant<std::string, PasswordFault> CheckPassword(std::string_view utf8, int codePage) {
  if (utf8.empty()) return PasswordFault::Empty;
  CodePageEncoder encoder(codePage);
  std::optional<std::string> codes = encoder.EncodeUtf8(utf8);
  if (!codes) return PasswordFault::NotInCodePage;
  if (codes->size() > MaxPasswordLength) {
    WipeString(*codes);
    return PasswordFault::TooLong;
  }
  return std::move(*codes);
}

const char* PasswordCharactersText(int codePage) {
  static const std::map<int, std::string> texts = [] {
    std::map<int, std::string> all;
    for (const int page : AnsiCodePages) {
      all[page] = "Error: The password can hold only characters of the Windows-" +
                  std::to_string(page) + " character set";
    }
    return all;
  }();
  return texts.at(codePage).c_str();
}

}  // namespace kelvane
