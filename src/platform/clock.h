#pragma once

#include <functional>

namespace kelvane {

struct TimeOfDay {
  int Hour = 0;         // 0-23
  int Minute = 0;       // 0-59
  int Second = 0;       // 0-59
  int Millisecond = 0;  // 0-999
};

// A moment by the calendar.
struct DateTime {
  int Year = 1970;
  int Month = 1;  // 1-12
  int Day = 1;    // 1-31
  TimeOfDay Time;
};

// The current date and time in UTC. Throws IoError when the system cannot tell it.
DateTime UtcDateTime();
// Its time of day.
TimeOfDay UtcTimeOfDay();

// The system clock's, which each platform reads its own way.
DateTime SystemUtcDateTime();

// Tests set the time here; an empty function restores the system clock.
void SetClockSource(std::function<DateTime()> source);

}  // namespace kelvane
