#include "text/shown_content.h"

#include <cstdint>
#include <optional>

#include "text/utf8.h"

namespace kelvane {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Shown as they are: neither controls nor characters that change how the text around them reads.
bool IsPrintable(char32_t c) {
  if (c < 0x20 || c == 0x7F) return false;
  if (c < 0x7F) return true;
  if (c < 0xA0) return false;  // the C1 controls
  return c != 0x061C && !(c >= 0x200B && c <= 0x200F) && !(c >= 0x2028 && c <= 0x202E) &&
         !(c >= 0x2060 && c <= 0x2069) && c != 0xFEFF;
}

void AppendHex(std::string& text, std::uint32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += kHex[(value >> shift) & 15];
}

}  // namespace

std::string ShownContent(std::string_view bytes, std::size_t most) {
  std::string shown;
  std::size_t pos = 0;
  for (std::size_t count = 0; pos < bytes.size(); ++count) {
    if (count == most) return shown + "\xE2\x80\xA6";  // "…"
    const std::size_t start = pos;
    const std::optional<char32_t> c = DecodeUtf8(bytes, pos);
    if (!c) {
      shown += "\\x";
      AppendHex(shown, static_cast<std::uint8_t>(bytes[pos++]), 2);
    } else if (*c == '\\') {
      shown += "\\\\";
    } else if (IsPrintable(*c)) {
      shown.append(bytes.substr(start, pos - start));
    } else if (*c == '\n') {
      shown += "\\n";
    } else if (*c == '\r') {
      shown += "\\r";
    } else if (*c == '\t') {
      shown += "\\t";
    } else if (*c < 0x80) {
      shown += "\\x";
      AppendHex(shown, *c, 2);
    } else {
      shown += "\\u";
      AppendHex(shown, *c, 4);
    }
  }
  return shown;
}

}  // namespace kelvane
