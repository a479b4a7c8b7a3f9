#pragma once

#include <functional>

namespace kelvane {

struct TimeOfDay {
  int Hour = 0;         // 0-23
  int Minute = 0;       // 0-59
  int Second = 0;       // 0-59
  int Millisecond = 0;  // 0-999
};

// The current time of day in UTC.
TimeOfDay UtcTimeOfDay();

// The system clock's, which each platform reads its own way.
TimeOfDay SystemUtcTimeOfDay();

// Tests set the time here; an empty function restores the system clock.
void SetClockSource(std::function<TimeOfDay()> source);

}  // namespace kelvane
