/*
 * Takes one reading of the real-time clock and splits it into a UTC date and time of day, so the
 * two cannot disagree around midnight.
 */
#include "platform/clock.h"

#include <time.h>

#include <chrono>

#include "platform/posix/system_call.h"

namespace kelvane {

DateTime SystemUtcDateTime() {
  timespec now{};
  if (SystemCall(FileOp::Clock, "", -1, [&] { return ::clock_gettime(CLOCK_REALTIME, &now); }) !=
      0) {
    ThrowIoError(errno, "");
  }
  using namespace std::chrono;
  const sys_seconds seconds{std::chrono::seconds(now.tv_sec)};
  // Rounds down, not towards zero, so a time before 1970 works too: -1 s gives 1969-12-31,
  // 23:59:59.
  const sys_days day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss time(seconds - day);
  // Nanoseconds are cut, not rounded: 999999999 gives 999 ms, not 1000.
  return DateTime{
      static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
      static_cast<int>(unsigned(date.day())),
      TimeOfDay{static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(now.tv_nsec / 1000000)}};
}

}  // namespace kelvane
