#include "platform/secrets.h"

#include <windows.h>

#include "platform/win32/system_call.h"

namespace kelvane {

void ForbidCoreDumps() noexcept {
  // No crash dialog, and with it no report of the program's memory offered to be sent. The call
  // cannot fail; the seam still can, as on the other system.
  (void)SystemCall(FileOp::ProcessLimit, "error mode", nullptr, [] {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    return true;
  });
}

void WipeMemory(void* data, std::size_t size) noexcept { ::SecureZeroMemory(data, size); }

}  // namespace kelvane
