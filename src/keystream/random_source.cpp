#include "keystream/random_source.h"

#include <array>

#include "keystream/vector_clones.h"
#include "platform/clock.h"

namespace kelvane {

void TRandomSource::SeedFromClock() {
  const TimeOfDay t = UtcTimeOfDay();
  SetSeed(((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond);
}

namespace {

// The keystream runs 32 bytes at a time in 32 lanes: lane j holds the state j + 1 steps ahead, and
// every lane jumps 32 steps at once with one multiply-add, so the lanes have no chain between
// them and the compiler can put them in vector registers. NextBelow(256) is the state's top byte.
constexpr std::size_t kLanes = 32;

using LaneWords = std::array<std::uint32_t, kLanes>;

// What takes a state to each lane: lane j is j + 1 steps ahead.
constexpr LaneWords LaneJumps(bool multipliers) {
  LaneWords lanes{};
  for (std::size_t j = 0; j < lanes.size(); ++j) {
    const StateJump jump = JumpOf(j + 1);
    lanes[j] = multipliers ? jump.multiplier : jump.increment;
  }
  return lanes;
}

constexpr LaneWords kLaneMultipliers = LaneJumps(true);
constexpr LaneWords kLaneIncrements = LaneJumps(false);
constexpr StateJump kChunkJump = JumpOf(kLanes);

// XORs `chunks` runs of 32 keystream bytes from `state`; returns the state after the last. Plain
// loops the compiler vectorises, built for AVX2 and for plain x86-64 and chosen at load time.
KELVANE_VECTOR_CLONES std::uint32_t XorChunks(std::uint32_t state, std::uint8_t* data,
                                              std::size_t chunks) {
  std::uint32_t lanes[kLanes];
  for (std::size_t j = 0; j < kLanes; ++j) {
    lanes[j] = state * kLaneMultipliers[j] + kLaneIncrements[j];
  }
  for (std::size_t c = 0; c < chunks; ++c, data += kLanes) {
    state = lanes[kLanes - 1];
    for (std::size_t j = 0; j < kLanes; ++j) {
      data[j] ^= static_cast<std::uint8_t>(lanes[j] >> 24);
      lanes[j] = kChunkJump.From(lanes[j]);
    }
  }
  return state;
}

}  // namespace

void XorKeystream(TRandomSource& source, std::uint8_t* data, std::size_t count) {
  const std::size_t chunks = count / kLanes;
  std::uint32_t state = source.State();
  if (chunks > 0) state = XorChunks(state, data, chunks);
  for (std::size_t i = chunks * kLanes; i < count; ++i) {
    state = state * TRandomSource::Multiplier + TRandomSource::Increment;
    data[i] ^= static_cast<std::uint8_t>(state >> 24);
  }
  source.SetSeed(static_cast<std::int32_t>(state));
}

}  // namespace kelvane
