// What the tests of the burn run share, on every system.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "burn/burner.h"
#include "support/keystream_reference.h"
#include "support/test_support.h"

namespace kelvane {

using testing::ErrorOf;
using testing::ReadBytes;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// 01:02:03.004 UTC: the burn's seed is 3723004.
inline constexpr TimeOfDay kClock{1, 2, 3, 4};
inline constexpr std::int32_t kClockSeed = 3723004;

inline Bytes Repeated(const Bytes& block, std::size_t times) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}

// The block of round `round` (from 0): the generator's values run on from one round to the next.
inline Bytes BlockOfRound(std::size_t round) {
  const Bytes values = testing::ReferenceKeystream(kClockSeed, 255 * (round + 1));
  return Bytes(values.end() - 255, values.end());
}

class BurnTest : public ::testing::Test {
 protected:
  std::string Burn(const std::string& path, const std::string& rounds) {
    outcome.reset();
    return ErrorOf([&] { outcome = BurnRuns(window).Run({path, rounds}); });
  }

  testing::TempDir dir;
  testing::ScopedClock clock{kClock};
  testing::RecordingWindow window;
  std::optional<RunOutcome> outcome;
};

// What each round leaves in the file, seen as it is synced, and the file as it is deleted.
struct BurnRecorder {
  std::vector<Bytes> afterRound;
  Bytes atDeletion;
  int writes = 0;
  int opens = 0;

  testing::SimpleFaultHook Hook() {
    return [this](FileOp op, const std::string& path) {
      if (op == FileOp::Sync) afterRound.push_back(ReadBytes(path));
      if (op == FileOp::Delete) atDeletion = ReadBytes(path);
      if (op == FileOp::Write) ++writes;
      if (op == FileOp::Open && path == "victim") ++opens;
      return 0;
    };
  }
};

}  // namespace kelvane
