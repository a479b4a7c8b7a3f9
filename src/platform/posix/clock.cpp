#include "platform/clock.h"

#include <time.h>

namespace kelvane {

TimeOfDay SystemUtcTimeOfDay() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long ms = (static_cast<long long>(now.tv_sec) % 86400) * 1000 + now.tv_nsec / 1000000;
  return TimeOfDay{static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                   static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
}

}  // namespace kelvane
