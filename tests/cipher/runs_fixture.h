// What the tests of the encrypt and decrypt runs share, on every system.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cipher/cipher_runs.h"
#include "keystream/wipe.h"
#include "support/keystream_reference.h"
#include "support/test_support.h"

namespace kelvane {

using testing::Encrypted;
using testing::ErrorOf;
using testing::ReadBytes;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

class RunsTest : public ::testing::Test {
 protected:
  void Fill(const std::string& input, const std::string& output, const std::string& password,
            std::optional<std::string> again = std::nullopt) {
    request = {input, output, password, again.value_or(password)};
  }
  // The error the run ends with, or "" when it ends with an outcome.
  std::string Run(Direction direction) {
    request.direction = direction;
    outcome.reset();
    state.StopRequested = 0;  // as a front end does when it starts a run
    return ErrorOf([this] { outcome = runs.Run(request); });
  }
  std::string Encrypt() { return Run(Direction::Encrypt); }
  std::string Decrypt() { return Run(Direction::Decrypt); }
  bool WorkingFileExists() const { return std::filesystem::exists(WorkingFileName); }
  void FailureEndsTheRunCleanly(const std::string& output, const std::string& message);

  testing::TempDir dir;
  testing::RecordingWindow window;
  RunState state;
  CipherRuns runs{window, state};
  CipherRequest request;
  std::optional<RunOutcome> outcome;
  bool wiping = false;
};

inline void RunsTest::FailureEndsTheRunCleanly(const std::string& output,
                                               const std::string& message) {
  const Bytes plain = testing::PatternBytes(300 * 1024);
  WriteBytes("in", plain);
  SCOPED_TRACE(output);
  window.calls.clear();
  const int descriptors = testing::OpenDescriptorCount();
  Fill("in", output, "abcd");
  EXPECT_EQ(Encrypt(), message);
  EXPECT_EQ(window.calls, (Lines{"status: Encrypting file...", "phase: Encrypting"}));
  EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ReadBytes("in"), plain);

  EXPECT_EQ(window.phase, RunPhase::Encrypting);
  Fill("in", "out", "abcd");
  EXPECT_EQ(Encrypt(), "");
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abcd"));
}

// The wipe's fixed pattern over `bytes` bytes, rounded up to whole blocks.
inline Bytes WipePattern(std::int64_t bytes) {
  const Bytes block = testing::ReferenceKeystream(WipeSeed, 255);
  Bytes pattern;
  for (std::int64_t done = 0; done < bytes; done += 255) {
    pattern.insert(pattern.end(), block.begin(), block.end());
  }
  return pattern;
}

}  // namespace kelvane
