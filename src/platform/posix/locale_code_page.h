#pragma once

#include <span>
#include <string_view>

#include "platform/machine_code_page.h"
#include "text/code_page.h"

namespace kelvane {

// A locale as Windows names it ("sr-Latn-RS") and the ANSI code page Windows gives it; 0 for a
// locale that has none (Unicode only).
struct WindowsLocale {
  std::string_view name;
  int codePage;
};
// Every locale Windows knows, sorted by name; generated from Windows' own data.
extern const std::span<const WindowsLocale> WindowsLocales;

// The locale that decides the character set: the first of LC_ALL, LC_CTYPE and LANG that is set
// and not empty; "" when none is. Null stands for a variable that is not set.
std::string_view EffectiveLocale(const char* lcAll, const char* lcCtype, const char* lang);

// The code page a POSIX locale name (language[_territory][.codeset][@modifier]) would have had on
// Windows: that of the Windows locale with the same language, script and territory, as near as
// Windows knows it. C, POSIX and an empty name name no language; they, a language Windows does not
// know and one it gives no ANSI code page all take the fallback.
MachineCodePage CodePageOfLocale(std::string_view posixLocale);

}  // namespace kelvane
