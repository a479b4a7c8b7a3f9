#include <cstdlib>

#include "platform/code_page.h"
#include "platform/locale_code_page.h"

namespace kelvane {

MachineCodePage DefaultCodePage() {
  return CodePageOfLocale(
      EffectiveLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
}

}  // namespace kelvane
