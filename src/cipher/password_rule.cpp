#include "cipher/password_rule.h"

#include <optional>

#include "platform/cp1252.h"

namespace kelvane {

std::variant<std::string, PasswordFault> CheckPassword(std::string_view utf8) {
  if (utf8.empty()) return PasswordFault::Empty;
  std::optional<std::string> codes = Utf8ToCp1252(utf8);
  if (!codes) return PasswordFault::NotWindows1252;
  if (codes->size() > MaxPasswordLength) return PasswordFault::TooLong;
  return std::move(*codes);
}

bool PasswordCharacterAllowed(char32_t character) { return Cp1252Code(character).has_value(); }

}  // namespace kelvane
