#pragma once

#include <string>
#include <string_view>

#include "text/code_page.h"

namespace kelvane {

// A file name the original program gave as bytes of the machine's ANSI code page, in UTF-8: as
// Windows reads those bytes there, and as code page 1252 reads them elsewhere.
std::string AnsiFileName(std::string_view bytes);

// The code page the programs take when none is named, and whether it came from a language the
// user set (LC_ALL, LC_CTYPE or LANG here; the system's ANSI code page on Windows).
struct MachineCodePage {
  int codePage = FallbackCodePage;
  bool fromLanguage = false;
};
MachineCodePage DefaultCodePage();

}  // namespace kelvane
