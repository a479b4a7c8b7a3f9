#include "cli/password_input.h"

#include <cstdint>
#include <cstdio>
#include <variant>

#include "cipher/password_rule.h"
#include "platform/secrets.h"
#include "text/code_page.h"
#include "text/utf8.h"

namespace kelvane::cli {
namespace {

std::string Describe(std::string_view text, std::size_t start, std::size_t end, char32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  if (cp == 0) return code;  // nothing to show
  return "'" + std::string(text.substr(start, end - start)) + "' (" + code + ")";
}

}  // namespace

std::optional<std::string> PasswordProblem(std::string_view password, int codePage) {
  // Cut when read: its end is lost, and with it the count.
  if (password.size() > MaxPasswordLine) return "the password can hold at most nine characters";
  auto checked = CheckPassword(password, codePage);
  if (auto* codes = std::get_if<std::string>(&checked)) WipeString(*codes);
  const auto* fault = std::get_if<PasswordFault>(&checked);
  // An empty one is the run's to refuse, with its own message.
  if (fault == nullptr || *fault == PasswordFault::Empty) return std::nullopt;
  CodePageEncoder encoder(codePage);
  std::size_t bytes = 0;
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < password.size(); ++characters) {
    const std::size_t start = pos;
    const std::optional<char32_t> cp = DecodeUtf8(password, pos);
    if (!cp) return "the password is not valid UTF-8";
    std::optional<std::string> encoded = encoder.Encode(*cp);
    if (!encoded) {
      return "the password holds " + Describe(password, start, pos, *cp) +
             ", which has no Windows-" + std::to_string(codePage) + " code";
    }
    bytes += encoded->size();
    WipeString(*encoded);
  }
  if (bytes == characters) {
    return "the password can hold at most nine characters, not " + std::to_string(bytes);
  }
  // Counted as the window counts it, where a double-byte character takes two of the nine.
  return "the password can hold at most nine bytes in code page " + std::to_string(codePage) +
         ", where some characters take two; it has " + std::to_string(bytes);
}

}  // namespace kelvane::cli
