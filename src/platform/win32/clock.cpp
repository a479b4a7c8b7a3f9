#include "platform/clock.h"

#include <windows.h>

#include "platform/win32/system_call.h"

namespace kelvane {

DateTime SystemUtcDateTime() {
  SYSTEMTIME now{};
  // The system's clock cannot fail here; the seam still can, as on the other system.
  if (!SystemCall(FileOp::Clock, "", nullptr, [&] {
        ::GetSystemTime(&now);
        return true;
      })) {
    ThrowLastError("");
  }
  return DateTime{now.wYear, now.wMonth, now.wDay,
                  TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds}};
}

}  // namespace kelvane
