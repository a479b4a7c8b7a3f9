#include "cli/password_input.h"

#include <cstdio>
#include <cstring>

#include "cipher/password_rule.h"
#include "platform/code_page_encoder.h"
#include "text/code_page.h"

namespace kelvane::cli {
namespace {

std::string Describe(std::string_view text, const PasswordCharacter& c) {
  const char32_t value = c.character.value_or(0);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(value));
  if (value == 0) return code;  // nothing to show
  return "'" + std::string(text.substr(c.start, c.end - c.start)) + "' (" + code + ")";
}

}  // namespace

std::string UnreadablePassword(const IoError& error) {
  // The system's own words where it has them; Windows' codes have none in the C library.
  return std::string("cannot read the password: ") +
         (error.Errno() != 0 ? std::strerror(error.Errno()) : error.what());
}

std::optional<std::string> PasswordProblem(std::string_view password, int codePage) {
  // Cut when read: its end is lost, and with it the count.
  if (password.size() > MaxPasswordLine) return "the password can hold at most nine characters";
  CodePageEncoder encoder(codePage);
  std::optional<std::string> refused;
  std::size_t bytes = 0;
  std::size_t characters = 0;
  ScanPassword(password, encoder, [&](const PasswordCharacter& c) {
    if (refused) return;
    if (!c.character) {
      refused = "the password is not valid UTF-8";
    } else if (c.codes.empty()) {
      refused = "the password holds " + Describe(password, c) + ", which has no Windows-" +
                std::to_string(codePage) + " code";
    }
    bytes += c.codes.size();
    ++characters;
  });
  // An empty one is the run's to refuse, with its own message.
  if (refused || bytes <= MaxPasswordLength) return refused;
  if (bytes == characters) {
    return "the password can hold at most nine characters, not " + std::to_string(bytes);
  }
  // Counted as the window counts it, where a double-byte character takes two of the nine.
  return "the password can hold at most nine bytes in code page " + std::to_string(codePage) +
         ", where some characters take two; it has " + std::to_string(bytes);
}

}  // namespace kelvane::cli
