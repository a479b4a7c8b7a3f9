#include "burn/burner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "cipher/keystream_reference.h"
#include "platform/descriptor.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using testing::ErrorOf;
using testing::ReadBytes;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// 01:02:03.004 UTC: the burn's seed is 3723004.
constexpr TimeOfDay kClock{1, 2, 3, 4};
constexpr std::int32_t kClockSeed = 3723004;

Bytes Repeated(const Bytes& block, std::size_t times) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}

// The block of round `round` (from 0): the generator's values run on from one round to the next.
Bytes BlockOfRound(std::size_t round) {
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

TEST_F(BurnTest, TheLargestCountDoesNotOverflow) {
  WriteBytes("victim", {1});
  int calls = 0;
  testing::ScopedFaults faults([&](FileOp, const std::string&) {
    // Cut short at a fixed call, whatever the rounds do: the count must have given rounds.
    return ++calls == 60 ? EIO : 0;
  });
  EXPECT_EQ(Burn("victim", "2147483647"), "I/O error 1117");
  EXPECT_EQ(calls, 60);
  EXPECT_GE(std::count(window.calls.begin(), window.calls.end(), "phase: Burning"), 3);
}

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

TEST_F(BurnTest, AFileThatCannotBeWrittenIsLeftWhole) {
  testing::ScopedTmpfs disk(dir.Path() / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  const Bytes content = testing::PatternBytes(1000);
  WriteBytes(dir / "disk/victim", content);
  ASSERT_TRUE(disk.MakeReadOnly());
  EXPECT_EQ(Burn(dir / "disk/victim", "0"), "File access denied");
  EXPECT_EQ(window.calls, Lines{"status: Burning File..."});
  EXPECT_EQ(ReadBytes(dir / "disk/victim"), content);
}

TEST_F(BurnTest, AFullDiskInTheFirstRoundStopsTheRunWithTheFileReleased) {
  testing::ScopedTmpfs disk(dir.Path() / "disk", 8192);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  WriteBytes(dir / "disk/victim", testing::PatternBytes(8192));  // grows to 8415 in round one
  const int descriptors = testing::OpenDescriptorCount();
  EXPECT_EQ(Burn(dir / "disk/victim", "3"), "I/O error 112");
  EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);
  EXPECT_EQ(window.calls, (Lines{"status: Burning File...", "phase: Burning"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "disk/victim"));
}

TEST_F(BurnTest, AFailedDeletionIsNoSuccess) {
  WriteBytes("victim", testing::PatternBytes(10));
  {
    testing::ScopedFaults faults(testing::FailNth(FileOp::Delete, 1, EPERM));
    EXPECT_EQ(Burn("victim", "0"), "");
  }
  EXPECT_EQ(window.Messages(), Lines{"error: File could not be deleted"});
  EXPECT_EQ(outcome, RunOutcome::Failed);
  EXPECT_EQ(Lines(window.calls.end() - 2, window.calls.end()),
            (Lines{"phase: BurnEnded", "status: Done"}));
  EXPECT_EQ(ReadBytes("victim"), Repeated(BlockOfRound(0), 1));
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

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
        EXPECT_GT(reports[i].first, reports[i - 1].first);
      }
    }
    EXPECT_EQ(reports.back().first, 2 * c.round);
  }
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// Tests touch only files they made: a pipe and a socket stand for the devices.
TEST_F(BurnTest, OnlyARegularFileIsBurned) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  const Descriptor socket = testing::BoundSocket("socket");
  for (const char* path : {"pipe", "socket"}) {
    window.calls.clear();
    EXPECT_EQ(Burn(path, "0"), std::string("'") + path + "' is not a regular file");
    EXPECT_EQ(window.calls, Lines{"status: Burning File..."});
    EXPECT_TRUE(std::filesystem::exists(path));
  }

  WriteBytes("target", {1, 2, 3});
  std::filesystem::create_symlink("target", "link");
  window.calls.clear();
  EXPECT_EQ(Burn("link", "0"), "'link' is not a regular file");
  EXPECT_EQ(window.calls, Lines{"status: Burning File..."});
  EXPECT_EQ(ReadBytes("target"), (Bytes{1, 2, 3}));
  EXPECT_TRUE(std::filesystem::is_symlink("link"));
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// The folder, or the name, swapped while the rounds run: no other file is touched, and only the
// file the rounds overwrote is deleted, or the user hears that it could not be.
TEST_F(BurnTest, ASwappedFolderOrNameLeadsTheRunToNoOtherFile) {
  const Bytes bystander = testing::PatternBytes(5000, 1);
  const struct {
    const char* what;
    std::function<void()> swap;
    const char* message;
    const char* overwritten;  // where the burned file is now, if still anywhere
  } cases[] = {
      {"folder",
       [] {
         std::filesystem::rename("d1", "d1.orig");
         std::filesystem::create_directory_symlink("d2", "d1");
       },
       "info: File successfully burned.", nullptr},
      {"name",
       [] {
         std::filesystem::rename("d1/f", "d1/moved");
         std::filesystem::create_symlink("../d2/f", "d1/f");
       },
       "error: File could not be deleted", "d1/moved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("d1");
    std::filesystem::remove_all("d1.orig");
    std::filesystem::remove_all("d2");
    std::filesystem::create_directories("d1");
    std::filesystem::create_directories("d2");
    WriteBytes("d1/f", testing::PatternBytes(5000));
    WriteBytes("d2/f", bystander);
    window.calls.clear();
    int syncs = 0;
    {
      testing::ScopedFaults faults([&](FileOp op, const std::string&) {
        if (op == FileOp::Sync && ++syncs == 2) c.swap();
        return 0;
      });
      EXPECT_EQ(Burn("d1/f", "4"), "");
    }
    EXPECT_EQ(syncs, 5);
    EXPECT_EQ(window.Messages(), Lines{c.message});
    EXPECT_EQ(ReadBytes("d2/f"), bystander);
    EXPECT_FALSE(std::filesystem::exists("d1.orig/f"));
    if (c.overwritten) {
      EXPECT_EQ(ReadBytes(c.overwritten), Repeated(BlockOfRound(4), 20));
    }
  }
}

}  // namespace
}  // namespace kelvane
