/*
 * Tells the UTC time from a replaceable source, or from the system clock while none is set.
 */
#include "platform/clock.h"

#include <utility>

namespace kelvane {
namespace {
// Made on first use, so it is ready even for a call during static initialisation.
std::function<DateTime()>& Source() {
  static std::function<DateTime()> source;
  return source;
}
}  // namespace

DateTime UtcDateTime() { return Source() ? Source()() : SystemUtcDateTime(); }

TimeOfDay UtcTimeOfDay() { return UtcDateTime().Time; }

void SetClockSource(std::function<DateTime()> source) { Source() = std::move(source); }

}  // namespace kelvane
