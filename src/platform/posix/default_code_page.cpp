/*
 * Derives the machine's ANSI code page from the locale variables, and turns 1252 bytes into a
 * UTF-8 name one at a time.
 */
#include <cstdlib>

#include "platform/machine_code_page.h"
#include "platform/posix/locale_code_page.h"
#include "text/code_page.h"
#include "text/cp1252.h"
#include "text/utf8.h"

namespace kelvane {

std::string AnsiFileName(std::string_view bytes) {
  std::string name;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    // Outside 0x80 to 0x9F a byte equals its Unicode value: 0xE9 stays U+00E9, while 0x80 is
    // searched for and becomes U+20AC.
    char32_t character = code;
    // The codes 0x80 to 0x9F stand for characters of their own in 1252.
    for (char32_t candidate = 0x80; code >= 0x80 && code < 0xA0 && candidate < 0x2200;
         ++candidate) {
      if (Cp1252Code(candidate) == code) character = candidate;
    }
    name += EncodeUtf8(character);
  }
  return name;
}

MachineCodePage DefaultCodePage() {
  return CodePageOfLocale(
      EffectiveLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
}

}  // namespace kelvane
