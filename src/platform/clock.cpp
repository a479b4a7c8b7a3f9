#include "platform/clock.h"

#include <utility>

namespace kelvane {
namespace {
std::function<TimeOfDay()>& Source() {
  static std::function<TimeOfDay()> source;
  return source;
}
}  // namespace

TimeOfDay UtcTimeOfDay() { return Source() ? Source()() : SystemUtcTimeOfDay(); }

void SetClockSource(std::function<TimeOfDay()> source) { Source() = std::move(source); }

}  // namespace kelvane
