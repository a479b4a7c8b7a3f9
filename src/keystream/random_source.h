#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvane {

// The pseudo-random generator: a 32-bit linear congruential generator whose sequence depends on
// nothing but its seed, which is what makes decryption possible. Each run owns its own: runs in
// two windows go at once, and one run's draws must never move another's state.
class TRandomSource {
 public:
  static constexpr std::uint32_t Multiplier = 134775813u;  // 0x08088405
  static constexpr std::uint32_t Increment = 1u;

  void SetSeed(std::int32_t seed) { state_ = static_cast<std::uint32_t>(seed); }

  // Steps first, then scales: the value is the high word of state * range, not a remainder.
  std::int32_t NextBelow(std::int32_t range) {
    state_ = state_ * Multiplier + Increment;
    return static_cast<std::int32_t>(
        (static_cast<std::uint64_t>(state_) * static_cast<std::uint32_t>(range)) >> 32);
  }

  // The state becomes the milliseconds since midnight UTC.
  void SeedFromClock();

  std::uint32_t State() const { return state_; }

 private:
  std::uint32_t state_ = 0;
};

// The multiply-add that takes a state `steps` steps ahead at once, so a keystream byte at any
// offset costs one step: after `steps` draws from seed s the state is s * multiplier + increment.
struct StateJump {
  std::uint32_t multiplier = 1;
  std::uint32_t increment = 0;

  constexpr std::uint32_t From(std::uint32_t state) const { return state * multiplier + increment; }
};

// By squaring, so an offset far into a file costs a few dozen multiplies.
constexpr StateJump JumpOf(std::uint64_t steps) {
  StateJump result;
  StateJump power{TRandomSource::Multiplier, TRandomSource::Increment};
  for (; steps > 0; steps >>= 1) {
    if (steps & 1) result = {result.multiplier * power.multiplier, power.From(result.increment)};
    power = {power.multiplier * power.multiplier, power.From(power.increment)};
  }
  return result;
}

// XORs the next `count` values of NextBelow(256) over `data`, one per byte, in order.
void XorKeystream(TRandomSource& source, std::uint8_t* data, std::size_t count);

}  // namespace kelvane
