/*
 * Pins the generator behind the keystream to exact numbers. Seeding sets a 32-bit state, each draw
 * steps that state once and scales it to the bound, and the keystream XORs one draw below 256 into
 * each byte. The same sequence from seed 0 recurs in several tests, so a changed step shows up in
 * more than one. The single draw then serves as the reference for the jump and for the fast
 * keystream.
 */
#include "keystream/random_source.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kelvane {
namespace {

// For a bound of 256 the value is the top byte of the new state: 0xDC6DAC1F gives 0xDC, which is
// 220.
TEST(RandomSource, KnownAnswersAfterSeedZero) {
  const struct {
    std::uint32_t state;
    int value;
  } expected[] = {{0x00000001, 0},  {0x08088406, 8},   {0xDC6DAC1F, 220}, {0x33DC589C, 51},
                  {0x45DE2B0D, 69}, {0xABF18B42, 171}, {0x5195C04B, 81},  {0x296B6D78, 41}};
  TRandomSource source;
  source.SetSeed(0);
  for (const auto& e : expected) {
    EXPECT_EQ(source.NextBelow(256), e.value);
    EXPECT_EQ(source.State(), e.state);
  }
}

TEST(RandomSource, ScalesByTheHighWordNotARemainder) {
  TRandomSource source;
  source.SetSeed(0);
  // The third state, 0xDC6DAC1F, is about 0.861 of 2^32, so a bound of 10 gives 8. A remainder
  // would already differ on the first draw, where state 1 would give 1.
  for (const int value : {0, 0, 8, 2, 2}) EXPECT_EQ(source.NextBelow(10), value);

  source.SetSeed(1);  // the first step from 0 lands on 1
  for (const int value : {8, 220, 51, 69}) EXPECT_EQ(source.NextBelow(256), value);

  source.SetSeed(12345);
  const std::uint32_t before = source.State();
  // A bound of 1 leaves no choice of value but still uses up a draw; skipping the step would shift
  // the values after it.
  EXPECT_EQ(source.NextBelow(1), 0);
  EXPECT_NE(source.State(), before);
}

TEST(RandomSource, StateDependsOnlyOnSeedAndDrawCount) {
  TRandomSource a, b;
  a.SetSeed(-1);
  b.SetSeed(-1);
  EXPECT_EQ(a.State(), 0xFFFFFFFFu);  // stored bit for bit
  for (int i = 0; i < 100; ++i) {
    a.NextBelow(256);
    // The bounds run from 1 to 7 here against a fixed 256 above.
    b.NextBelow(i % 7 + 1);
  }
  EXPECT_EQ(a.State(), b.State());
}

// The seed is the milliseconds since midnight: 12:34:56.789 is 45240000 + 56000 + 789 = 45296789.
TEST(RandomSource, SeedsFromTheUtcTimeOfDay) {
  const struct {
    TimeOfDay time;
    std::uint32_t state;
  } cases[] = {{{12, 34, 56, 789}, 45296789}, {{0, 0, 0, 0}, 0}, {{23, 59, 59, 999}, 86399999}};
  for (const auto& c : cases) {
    testing::ScopedClock clock(c.time);
    TRandomSource source;
    // A nonzero state beforehand shows that the clock replaces it, also at midnight, where the
    // result is 0.
    source.SetSeed(777);
    source.SeedFromClock();
    EXPECT_EQ(source.State(), c.state);
  }
}

TEST(RandomSource, SystemClockGivesAMillisecondOfTheDay) {
  TRandomSource source;
  source.SeedFromClock();
  EXPECT_LT(source.State(), 86400000u);
}

TEST(RandomSource, XorKeystreamDrawsOncePerByte) {
  TRandomSource source;
  source.SetSeed(0);
  std::uint8_t data[5] = {0, 0, 0, 0, 0xFF};
  XorKeystream(source, data, 5);
  // Zero bytes show the keystream itself; the last byte, 0xFF, shows that it is XORed in and not
  // stored.
  EXPECT_EQ(std::vector<int>(data, data + 5), (std::vector<int>{0, 8, 220, 51, 69 ^ 0xFF}));
  EXPECT_EQ(source.State(), 0x45DE2B0Du);
}

TEST(RandomSource, JumpOfLandsWhereTheDrawsDo) {
  for (const std::uint64_t steps : {0u, 1u, 2u, 3u, 31u, 32u, 33u, 1000u, 65537u}) {
    TRandomSource source;
    source.SetSeed(-123456789);
    const std::uint32_t seed = source.State();
    for (std::uint64_t i = 0; i < steps; ++i) source.NextBelow(256);
    EXPECT_EQ(JumpOf(steps).From(seed), source.State()) << steps << " steps";
  }
  // The generator's period is 2^32: a whole period, or a multiple, leaves every state in place.
  for (const std::uint64_t periods : {1ull, 3ull}) {
    // Multiplier 1 with increment 0 is the identity. The count needs 64 bits, since a shift by 32
    // would not fit a 32-bit type.
    const StateJump jump = JumpOf(periods << 32);
    EXPECT_EQ(jump.multiplier, 1u);
    EXPECT_EQ(jump.increment, 0u);
  }
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// The lane-parallel keystream must give the bytes, and leave the state, of one draw at a time.
TEST(RandomSource, FastKeystreamEqualsDrawingOneByteAtATime) {
  const std::int32_t seeds[] = {0, 1, 979899, 255255255, -1, -2147483647 - 1, -123456789};
  const std::vector<std::uint8_t> data = testing::PatternBytes(5000);
  for (const std::int32_t seed : seeds) {
    // Going through each length covers whatever tail is left over after the lanes' last full
    // block, and length 0 must leave the state at the seed.
    for (std::size_t length = 0; length <= 5000; ++length) {
      TRandomSource fast, slow;
      fast.SetSeed(seed);
      slow.SetSeed(seed);
      std::vector<std::uint8_t> fastBytes(data.begin(), data.begin() + length);
      std::vector<std::uint8_t> slowBytes = fastBytes;
      XorKeystream(fast, fastBytes.data(), length);
      for (auto& byte : slowBytes) byte ^= static_cast<std::uint8_t>(slow.NextBelow(256));
      ASSERT_EQ(fastBytes, slowBytes) << "seed " << seed << ", length " << length;
      ASSERT_EQ(fast.State(), slow.State()) << "seed " << seed << ", length " << length;
    }
  }
}

}  // namespace
}  // namespace kelvane
