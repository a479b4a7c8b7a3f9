#include "platform/secrets.h"

#include <windows.h>

namespace kelvane {

void ForbidCoreDumps() noexcept {
  // No crash dialog, and with it no report of the program's memory offered to be sent.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

void WipeMemory(void* data, std::size_t size) noexcept { ::SecureZeroMemory(data, size); }

}  // namespace kelvane
