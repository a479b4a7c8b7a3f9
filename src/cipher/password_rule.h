#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace kelvane {

// A password is one to nine bytes in the Windows ANSI code page of the machine that encrypted the
// file: the seeds are made of those bytes, so that files stay compatible with those made on
// Windows. A double-byte character (a kanji in 932) counts two.
inline constexpr std::size_t MaxPasswordLength = 9;

enum class PasswordFault {
  Empty,
  NotInCodePage,  // not UTF-8, or a character the code page does not map
  TooLong,
};

// The password's bytes in the code page, or why it cannot be used. Each front end words the
// reason its own way.
std::variant<std::string, PasswordFault> CheckPassword(std::string_view utf8, int codePage);

// The runs' refusal of a password with a character the code page does not map.
const char* PasswordCharactersText(int codePage);

}  // namespace kelvane
