#include "platform/clock.h"

#include <windows.h>

namespace kelvane {

TimeOfDay SystemUtcTimeOfDay() {
  SYSTEMTIME now{};
  ::GetSystemTime(&now);
  return TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace kelvane
