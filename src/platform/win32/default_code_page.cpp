#include <windows.h>

#include "platform/machine_code_page.h"
#include "platform/win32/system_call.h"
#include "text/code_page.h"

namespace kelvane {

std::string AnsiFileName(std::string_view bytes) {
  std::wstring wide(bytes.size(), L'\0');
  const int units = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                          wide.data(), static_cast<int>(wide.size()));
  wide.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
  return Utf8(wide);
}

// The one the legacy program used on this very machine.
MachineCodePage DefaultCodePage() {
  const int ansi = static_cast<int>(::GetACP());
  if (!IsAnsiCodePage(ansi)) return {};  // UTF-8 as the system code page: no legacy file has it
  return {ansi, true};
}

}  // namespace kelvane
