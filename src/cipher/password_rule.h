#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/code_page_encoder.h"
#include "text/code_page.h"

namespace kelvane {

// A password is one to nine bytes in the Windows ANSI code page of the machine that encrypted the
// file: the seeds are made of those bytes, so that files stay compatible with those made on
// Windows. A double-byte character (a kanji in 932) counts two.
inline constexpr std::size_t MaxPasswordLength = 9;

// Whether a character of `size` bytes in the code page (0: it has none) still fits in a password
// that holds `held` bytes.
constexpr bool FitsInPassword(std::size_t held, std::size_t size) {
  return size > 0 && held + size <= MaxPasswordLength;
}

// One character of a password as the code page takes it.
struct PasswordCharacter {
  std::size_t start = 0;  // where its UTF-8 stands in the text
  std::size_t end = 0;
  std::optional<char32_t> character;  // nothing where the text is no UTF-8 (then one byte)
  std::string codes;                  // its bytes in the code page; none where it has none
};

// The one reading of a password, for the window's boxes, the console and the runs: each character
// in turn is decoded from UTF-8, encoded in the code page and handed to `each`. Its codes are
// wiped once `each` returns.
void ScanPassword(std::string_view utf8, CodePageEncoder& encoder,
                  const std::function<void(const PasswordCharacter&)>& each);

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
