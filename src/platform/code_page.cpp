/*
 * Checks and lists the supported ANSI code pages, and encodes UTF-8 text through
 * CodePageEncoder::Encode, one character at a time and all or nothing: one malformed or unmapped
 * character refuses the whole text.
 */
#include "platform/code_page.h"

#include <algorithm>

#include "platform/secrets.h"
#include "platform/utf8.h"

namespace kelvane {

bool IsAnsiCodePage(int codePage) {
  return std::find(AnsiCodePages.begin(), AnsiCodePages.end(), codePage) != AnsiCodePages.end();
}

std::string AnsiCodePageList() {
  std::string list;
  for (const int codePage : AnsiCodePages) {
    if (!list.empty()) list += ", ";
    list += std::to_string(codePage);
  }
  return list;
}

std::optional<std::string> CodePageEncoder::EncodeUtf8(std::string_view utf8) {
  std::string result;
  // Never more bytes than UTF-8 takes, so it never moves and leaves no copy behind.
  result.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    // DecodeUtf8 moves `pos` past the character it reads; the loop has no step of its own.
    const std::optional<char32_t> character = DecodeUtf8(utf8, pos);
    if (!character) return std::nullopt;
    std::optional<std::string> bytes = Encode(*character);
    if (!bytes) {
      WipeString(result);
      return std::nullopt;
    }
    result += *bytes;
    WipeString(*bytes);
  }
  return result;
}

}  // namespace kelvane
