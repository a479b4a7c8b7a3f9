// The burn run as every system runs it.
#include <gtest/gtest.h>

#include <algorithm>

#include "burn/burn_fixture.h"

namespace kelvane {
namespace {

// A size is rounded up to whole blocks of 255 bytes: 256 bytes take 2 blocks, so the file grows to
// 510, and 100000 bytes take 393. The count "2" gives three rounds, and round 1 must write the
// generator's values 256 to 510, not the first 255 again.
TEST_F(BurnTest, EachRoundWritesTheNextBlockOverTheWholeFile) {
  const struct {
    std::size_t size;
    std::size_t blocks;
  } cases[] = {{0, 0}, {1, 1}, {255, 1}, {256, 2}, {100000, 393}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    WriteBytes("victim", testing::PatternBytes(c.size));
    window.calls.clear();
    BurnRecorder recorder;
    {
      testing::ScopedFaults faults(recorder.Hook());
      EXPECT_EQ(Burn("victim", "2"), "");
    }
    // An empty file is synced once a round as well. The assertion stops the test before the loop
    // could index past a shorter list.
    ASSERT_EQ(recorder.afterRound.size(), 3u);
    for (std::size_t round = 0; round < 3; ++round) {
      EXPECT_EQ(recorder.afterRound[round], Repeated(BlockOfRound(round), c.blocks)) << round;
    }
    EXPECT_EQ(recorder.atDeletion, Repeated(BlockOfRound(2), c.blocks));
    EXPECT_EQ(recorder.opens, 1);  // every round on the one descriptor
    if (c.size == 0) {
      EXPECT_EQ(recorder.writes, 0);
    }
    EXPECT_FALSE(std::filesystem::exists("victim"));
    EXPECT_EQ(window.calls, (Lines{"status: Burning File...", "phase: Burning", "phase: Burning",
                                   "phase: Burning", "info: File successfully burned.",
                                   "phase: BurnEnded", "status: Done"}));
  }
}

// Syncs stand for rounds, as a round ends in one sync. The text may have leading spaces, a plus
// sign or a "$" for hexadecimal: "$A" is 10, which gives 11 rounds.
TEST_F(BurnTest, TheCountGivesOneRoundMoreThanItSays) {
  const struct {
    const char* text;
    int rounds;
  } cases[] = {{"0", 1}, {"50", 51}, {"  +2", 3}, {"$A", 11}};
  for (const auto& c : cases) {
    WriteBytes("victim", {1, 2, 3});
    int syncs = 0;
    testing::ScopedFaults faults([&](FileOp op, const std::string&) {
      syncs += op == FileOp::Sync;
      return 0;
    });
    EXPECT_EQ(Burn("victim", c.text), "");
    EXPECT_EQ(syncs, c.rounds) << c.text;
    EXPECT_FALSE(std::filesystem::exists("victim"));
  }
}

// One round more than 2147483647 does not fit in a signed 32-bit integer; a wrapped count would be
// negative and give no rounds at all.
TEST_F(BurnTest, TheLargestCountDoesNotOverflow) {
  WriteBytes("victim", {1});
  int calls = 0;
  testing::ScopedFaults faults([&](FileOp, const std::string&) {
    // Cut short at a fixed call, whatever the rounds do: the count must have given rounds.
    return ++calls == 60 ? testing::IoFault.code : 0;
  });
  EXPECT_EQ(Burn("victim", "2147483647"), "I/O error 1117");
  // The hook sees no call after the one it failed, so the run gives up at once.
  EXPECT_EQ(calls, 60);
  EXPECT_GE(std::count(window.calls.begin(), window.calls.end(), "phase: Burning"), 3);
}

// A refusal shows in one of two ways: a missing name or a negative count gives an error box and a
// normal return, while a bad number or a missing file ends in an error that leaves the status
// standing. Only the empty name is caught before the status is set.
TEST_F(BurnTest, RefusedInputsChangeNoFile) {
  const Bytes content = testing::PatternBytes(1000);
  const struct {
    const char* path;
    const char* rounds;
    std::string error;
    Lines calls;
  } cases[] = {
      {"", "50", "", {"error: Please specify a file to burn"}},
      {"victim", "5 0", "'5 0' is not a valid integer value", {"status: Burning File..."}},
      {"victim", "", "'' is not a valid integer value", {"status: Burning File..."}},
      {"victim",
       "-1",
       "",
       {"status: Burning File...", "error: Error: The number of rounds cannot be negative"}},
      {"missing", "50", "File not found", {"status: Burning File..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rounds);
    WriteBytes("victim", content);
    window.calls.clear();
    EXPECT_EQ(Burn(c.path, c.rounds), c.error);
    EXPECT_EQ(window.calls, c.calls);
    EXPECT_EQ(ReadBytes("victim"), content);
  }
}

// By the time the deletion fails the round is done, so the 10 bytes are already one block of 255.
// The run still returns, with a box and its closing phase and status, where a failed write would
// have thrown.
TEST_F(BurnTest, AFailedDeletionIsNoSuccess) {
  WriteBytes("victim", testing::PatternBytes(10));
  {
    testing::ScopedFaults faults(testing::FailNth(FileOp::Delete, 1, testing::IoFault.code));
    EXPECT_EQ(Burn("victim", "0"), "");
  }
  EXPECT_EQ(window.Messages(), Lines{"error: File could not be deleted"});
  EXPECT_EQ(outcome, RunOutcome::Failed);
  EXPECT_EQ(Lines(window.calls.end() - 2, window.calls.end()),
            (Lines{"phase: BurnEnded", "status: Done"}));
  EXPECT_EQ(ReadBytes("victim"), Repeated(BlockOfRound(0), 1));
}

// The count "1" makes two rounds, hence the factor 2. For 200000 bytes a round writes 785 blocks,
// 200175 bytes, and each report must give 400350 as the total.
TEST_F(BurnTest, ProgressCountsEveryRoundsBytes) {
  const struct {
    std::size_t size;
    std::uint64_t round;  // the bytes a round writes: whole blocks of 255
  } cases[] = {{200000, 785 * 255}, {255, 255}, {256, 510}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    WriteBytes("victim", testing::PatternBytes(c.size));
    window.progress.clear();
    EXPECT_EQ(Burn("victim", "1"), "");
    const auto& reports = window.progress;
    ASSERT_FALSE(reports.empty());
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].second, 2 * c.round);
      if (i > 0) {
        // Strict growth also rules out a count that starts again with the second round.
        EXPECT_GT(reports[i].first, reports[i - 1].first);
      }
    }
    EXPECT_EQ(reports.back().first, 2 * c.round);
  }
}

}  // namespace
}  // namespace kelvane
