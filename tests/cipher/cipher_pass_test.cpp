/*
 * Runs single keystream passes on CipherRuns directly, without the password checks, wipes and
 * window reports of a full run. SetUpWorkingCopy must come first, then CipherPass changes the
 * working copy and writes the same bytes to the result, and PublishResult alone puts that result
 * at the output's name. The tests read both open files between these steps and compare them with a
 * reference keystream.
 */
#include <gtest/gtest.h>

#include "cipher/cipher_runs.h"
#include "cipher/keystream_reference.h"
#include "cipher/random_source.h"
#include "platform/io_error.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// What an open file holds; the working copy and a result have no name to read them by.
Bytes Contents(const PendingFile* file) {
  // Opening the /proc entry gives a new file description that starts at offset 0, so the read does
  // not move the position the pass works from.
  return ReadBytes("/proc/self/fd/" + std::to_string(file->Contents().Fd()));
}

class CipherPassTest : public ::testing::Test {
 protected:
  // Nothing is published here; a nested Pass gets its input from the returned bytes, written to
  // "in" anew.
  Bytes Pass(const Bytes& input, std::int32_t seed) {
    WriteBytes("in", input);
    EXPECT_TRUE(runs.SetUpWorkingCopy("in", "out"));
    EXPECT_EQ(runs.CipherPass(seed), PassEnd::Complete);
    EXPECT_EQ(Contents(runs.WorkingCopy()), Contents(runs.Result()));
    return Contents(runs.Result());
  }

  testing::TempDir dir;
  testing::RecordingWindow window;
  RunState state;
  // Built from window and state, so it is declared after them and destroyed before them, and
  // before the folder that holds its files.
  CipherRuns runs{window, state};
};

TEST_F(CipherPassTest, XorsTheKeystreamAcrossBlocks) {
  // All zeros give the keystream itself.
  EXPECT_EQ(Pass(Bytes(4), 0), (Bytes{0, 8, 220, 51}));
  EXPECT_TRUE(Pass({}, 5).empty());
  // Sizes on both sides of the 2048-byte block: the keystream has to run on into the next block,
  // not restart.
  for (const std::size_t size : {2047u, 2048u, 2049u, 10000u}) {
    const auto input = testing::PatternBytes(size);
    EXPECT_EQ(Pass(input, 979899), testing::XorWith(input, 979899)) << size;
  }
  EXPECT_TRUE(window.calls.empty());  // a pass reports nothing itself
}

TEST_F(CipherPassTest, PassesUndoThemselvesAndCommute) {
  const auto input = testing::PatternBytes(5000);
  EXPECT_EQ(Pass(Pass(input, 123), 123), input);
  EXPECT_EQ(Pass(Pass(input, 1), 2), Pass(Pass(input, 2), 1));
}

TEST_F(CipherPassTest, AnExistingOutputIsReplacedOnlyByTheWholeResult) {
  const Bytes old = testing::PatternBytes(9000);
  WriteBytes("out", old);
  // Seed 0 starts with 0, 8, 220, so the result is 1, 10, 223. After publishing, none of the 9000
  // old bytes may follow these three.
  EXPECT_EQ(Pass({1, 2, 3}, 0), (Bytes{1, 2 ^ 8, 3 ^ 220}));
  EXPECT_EQ(ReadBytes("out"), old);
  runs.PublishResult();
  EXPECT_EQ(ReadBytes("out"), (Bytes{1, 2 ^ 8, 3 ^ 220}));
}

TEST_F(CipherPassTest, StopRequestAfterTheFirstBlockKeepsExactlyThatBlock) {
  const auto input = testing::PatternBytes(5000);
  WriteBytes("in", input);
  ASSERT_TRUE(runs.SetUpWorkingCopy("in", "out"));
  // Set before the pass begins, yet one block is still processed: the request is looked at after a
  // block, not before it.
  state.StopRequested = 1;
  EXPECT_EQ(runs.CipherPass(42), PassEnd::Stopped);
  const Bytes firstBlock = testing::XorWith(Bytes(input.begin(), input.begin() + 2048), 42);
  EXPECT_EQ(Contents(runs.Result()), firstBlock);
  // The working copy is never cut short: its tail waits for the wipe.
  const Bytes working = Contents(runs.WorkingCopy());
  ASSERT_EQ(working.size(), input.size());
  EXPECT_EQ(Bytes(working.begin(), working.begin() + 2048), firstBlock);
}

TEST_F(CipherPassTest, AMissingInputLeavesTheOutputAlone) {
  WriteBytes("out", {7});
  try {
    runs.SetUpWorkingCopy("missing", "out");
    FAIL() << "no error";
  } catch (const IoError& error) {
    EXPECT_STREQ(error.what(), "File not found");
  }
  EXPECT_EQ(ReadBytes("out"), (Bytes{7}));
  EXPECT_EQ(runs.WorkingCopy(), nullptr);
}

}  // namespace
}  // namespace kelvane
