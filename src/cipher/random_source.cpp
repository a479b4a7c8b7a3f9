/*
 * Seeds a generator from the clock and XORs data with its output; repeating from the same seed
 * restores the data.
 */
#include "cipher/random_source.h"

#include "platform/clock.h"

namespace kelvane {

TRandomSource RandomSource;

void TRandomSource::SeedFromClock() {
  const TimeOfDay t = UtcTimeOfDay();
  // Milliseconds since midnight: 01:02:03.004 gives 3723004.
  SetSeed(((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond);
}

void XorKeystream(TRandomSource& source, std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    data[i] ^= static_cast<std::uint8_t>(source.NextBelow(256));
  }
}

}  // namespace kelvane
