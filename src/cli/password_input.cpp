#include "cli/password_input.h"

#include <cstdint>
#include <cstdio>
#include <variant>

#include "cipher/password_rule.h"
#include "platform/cp1252.h"

namespace kelvane::cli {
namespace {

// One character of UTF-8 at `pos`, advancing it; nothing for an invalid sequence. Used only to
// name the character the conversion refused.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  std::size_t extra;
  char32_t cp;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (pos + extra >= text.size()) return std::nullopt;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<std::uint8_t>(text[pos + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += extra + 1;
  return cp;
}

std::string Describe(std::string_view text, std::size_t start, std::size_t end, char32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  if (cp == 0) return code;  // nothing to show
  return "'" + std::string(text.substr(start, end - start)) + "' (" + code + ")";
}

}  // namespace

std::optional<std::string> PasswordProblem(std::string_view password) {
  // Cut when read: its end is lost, and with it the count.
  if (password.size() > MaxPasswordLine) return "the password can hold at most nine characters";
  const auto checked = CheckPassword(password);
  const auto* fault = std::get_if<PasswordFault>(&checked);
  // An empty one is the run's to refuse, with its own message.
  if (fault == nullptr || *fault == PasswordFault::Empty) return std::nullopt;
  if (*fault == PasswordFault::TooLong) {
    return "the password can hold at most nine characters, not " +
           std::to_string(Utf8ToCp1252(password)->size());
  }
  for (std::size_t pos = 0; pos < password.size();) {
    const std::size_t start = pos;
    const std::optional<char32_t> cp = NextCharacter(password, pos);
    if (!cp) break;
    if (!PasswordCharacterAllowed(*cp)) {
      return "the password holds " + Describe(password, start, pos, *cp) +
             ", which has no Windows-1252 code";
    }
  }
  return "the password is not valid UTF-8";
}

}  // namespace kelvane::cli
