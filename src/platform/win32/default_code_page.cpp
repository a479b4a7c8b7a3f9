#include <windows.h>

#include "platform/code_page.h"

namespace kelvane {

// The one the legacy program used on this very machine.
MachineCodePage DefaultCodePage() {
  const int ansi = static_cast<int>(::GetACP());
  if (!IsAnsiCodePage(ansi)) return {};  // UTF-8 as the system code page: no legacy file has it
  return {ansi, true};
}

}  // namespace kelvane
