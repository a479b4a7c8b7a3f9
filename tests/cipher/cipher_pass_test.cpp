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

class CipherPassTest : public ::testing::Test {
 protected:
  CipherPassTest() {
    window.texts[Control::Edit2] = "out";
    state.WorkingFileName = WorkingFileName;  // as a run stores it at its set-up
  }

  std::vector<std::uint8_t> Pass(const std::vector<std::uint8_t>& input, std::int32_t seed) {
    WriteBytes(WorkingFileName, input);
    EXPECT_EQ(runs.CipherPass(seed), PassEnd::Complete);
    EXPECT_EQ(ReadBytes(WorkingFileName), ReadBytes("out"));
    return ReadBytes("out");
  }

  testing::TempDir dir;
  testing::RecordingWindow window;
  RunState state;
  CipherRuns runs{window, state};
};

TEST_F(CipherPassTest, XorsTheKeystreamAcrossBlocks) {
  // All zeros give the keystream itself.
  EXPECT_EQ(Pass(std::vector<std::uint8_t>(4), 0), (std::vector<std::uint8_t>{0, 8, 220, 51}));
  EXPECT_TRUE(Pass({}, 5).empty());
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

TEST_F(CipherPassTest, TruncatesAnExistingOutput) {
  WriteBytes("out", testing::PatternBytes(9000));
  EXPECT_EQ(Pass({1, 2, 3}, 0), (std::vector<std::uint8_t>{1, 2 ^ 8, 3 ^ 220}));
}

TEST_F(CipherPassTest, StopRequestAfterTheFirstBlockKeepsExactlyThatBlock) {
  const auto input = testing::PatternBytes(5000);
  WriteBytes(WorkingFileName, input);
  state.StopRequested = 1;
  EXPECT_EQ(runs.CipherPass(42), PassEnd::Stopped);
  const std::vector<std::uint8_t> firstBlock(input.begin(), input.begin() + 2048);
  EXPECT_EQ(ReadBytes("out"), testing::XorWith(firstBlock, 42));
  EXPECT_EQ(ReadBytes(WorkingFileName), ReadBytes("out"));
}

TEST_F(CipherPassTest, MissingWorkingFileLeavesTheOutputAlone) {
  WriteBytes("out", {7});
  try {
    runs.CipherPass(1);
    FAIL() << "no error";
  } catch (const IoError& error) {
    EXPECT_STREQ(error.what(), "File not found");
  }
  EXPECT_EQ(ReadBytes("out"), (std::vector<std::uint8_t>{7}));
}

}  // namespace
}  // namespace kelvane
