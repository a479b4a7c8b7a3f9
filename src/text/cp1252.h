#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// The Windows-1252 code of a character, if it has one. Passwords are turned into seeds from these
// codes, so that files stay compatible with those made on Windows.
std::optional<unsigned char> Cp1252Code(char32_t character);

// A UTF-8 text in Windows-1252; nothing if it is no valid UTF-8 or holds a character without a
// code (or the character U+0000, which no text box holds).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

}  // namespace kelvane
