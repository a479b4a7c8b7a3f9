#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace kelvane {

// A password is one to nine characters, each with a Windows-1252 code: the seeds are made of
// those codes, so that files stay compatible with those made on Windows.
inline constexpr std::size_t MaxPasswordLength = 9;

enum class PasswordFault {
  Empty,
  NotWindows1252,  // not UTF-8, or a character without a Windows-1252 code
  TooLong,
};

// The password's Windows-1252 codes, one byte a character, or why it cannot be used. Each front
// end words the reason its own way.
std::variant<std::string, PasswordFault> CheckPassword(std::string_view utf8);

// Whether a character may stand in a password.
bool PasswordCharacterAllowed(char32_t character);

}  // namespace kelvane
