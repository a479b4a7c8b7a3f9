/*
 * Converts UTF-8 text to Windows code page 1252, one byte per character, or gives nothing at all.
 * Utf8ToCp1252 decodes a character, which moves the position on, then looks up its code; the first
 * malformed sequence or character without a code discards what was built so far.
 */
#include "platform/cp1252.h"

#include <array>
#include <cstdint>

namespace kelvane {
namespace {

// Characters of the codes 0x80 to 0x9F. The five codes Windows leaves undefined map to the C1
// controls of the same number, as Windows' own conversion does.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one character at `pos`, advancing it; nothing for an invalid sequence.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  int extra;
  char32_t cp;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // The last continuation byte must lie inside the text: a three-byte sequence at position 0 needs
  // a size of at least 3, since 0 + 2 >= 2 is refused.
  if (pos + extra >= text.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<std::uint8_t>(text[pos + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by `extra`, this refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two
  // bytes must reach.
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += extra + 1;
  return cp;
}

}  // namespace

std::optional<unsigned char> Cp1252Code(char32_t character) {
  if (character == 0) return std::nullopt;
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
    return static_cast<unsigned char>(character);
  }
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    // The index is the offset from 0x80: U+20AC at 0 gives 0x80, U+0178 at 31 gives 0x9F.
    if (kHighControls[i] == character) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
  std::string result;
  // Each character takes at least one UTF-8 byte and yields one, so this is enough.
  result.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::optional<char32_t> cp = DecodeUtf8(utf8, pos);
    if (!cp) return std::nullopt;
    const std::optional<unsigned char> code = Cp1252Code(*cp);
    if (!code) return std::nullopt;
    result.push_back(static_cast<char>(*code));
  }
  return result;
}

}  // namespace kelvane
