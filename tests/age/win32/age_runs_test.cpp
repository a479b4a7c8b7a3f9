// The strong format's runs where Windows has its own ways.

#include "age/age_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "age/age_runs_fixture.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using Lines = std::vector<std::string>;

// A file made at the name after keygen looked is kept, and keygen says so: the move that names
// the identity file may not replace.
TEST_F(AgeRunsTest, KeygenReplacesNoFileMadeAfterItLooked) {
  const Bytes theirs = {'k', 'e', 'y'};
  for (const bool madeMeanwhile : {true, false}) {
    SCOPED_TRACE(madeMeanwhile);
    std::filesystem::remove("me.key");
    bool moved = false;
    const std::string error = testing::ErrorOf([&] {
      testing::ScopedFaults faults([&](FileOp op, const std::string&) {
        if (op == FileOp::Rename && !moved && madeMeanwhile) WriteBytes("me.key", theirs);
        moved = moved || op == FileOp::Rename;
        return 0;
      });
      GenerateIdentity("me.key", nullptr);
    });
    EXPECT_TRUE(moved);
    EXPECT_EQ(testing::FilesIn(dir.Path()), Lines{"me.key"});
    if (madeMeanwhile) {
      EXPECT_EQ(error, "the file exists; a new identity replaces no file");
      EXPECT_EQ(ReadBytes("me.key"), theirs);
    } else {
      EXPECT_EQ(error, "");
      const Bytes key = ReadBytes("me.key");
      EXPECT_NE(std::string(key.begin(), key.end()).find("\nAGE-SECRET-KEY-1"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kelvane
