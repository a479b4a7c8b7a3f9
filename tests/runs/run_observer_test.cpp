#include "runs/run_observer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kelvane {
namespace {

// The share a progress bar or a percentage shows: rounded down, whole only once all is done, and
// right for sizes whose product with the bar's steps overflows 64 bits.
TEST(ShareDone, RoundsDownAndIsWholeOnlyWhenDone) {
  constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
  const struct {
    std::uint64_t done, total;
    int whole, share;
  } cases[] = {
      {0, 1000, 100, 0},
      {9, 1000, 100, 0},
      {10, 1000, 100, 1},
      {999, 1000, 100, 99},  // not rounded up to whole before the end
      {1000, 1000, 100, 100},
      {1200, 1000, 100, 100},  // past the end, as a file that grew meanwhile
      {0, 0, 1000, 1000},      // an empty file is done at once
      {kHuge / 2, kHuge, 1000, 499},
      {kHuge - 1, kHuge, 1000, 999},
      {kHuge, kHuge, 1000, 1000},
      {std::uint64_t{5} << 32, std::uint64_t{10} << 32, 1000, 500},  // past 4 GiB
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShareDone(c.done, c.total, c.whole), c.share)
        << c.done << " of " << c.total << " in " << c.whole;
  }
}

}  // namespace
}  // namespace kelvane
