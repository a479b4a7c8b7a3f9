#include "platform/io_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/file.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

TEST(IoError, MessageFollowsTheCode) {
  EXPECT_EQ(IoError(2, ENOENT).what(), std::string("File not found"));
  EXPECT_EQ(IoError(3, ENOENT).what(), std::string("Invalid filename"));
  EXPECT_EQ(IoError(4, EMFILE).what(), std::string("Too many open files"));
  EXPECT_EQ(IoError(5, EACCES).what(), std::string("File access denied"));
  EXPECT_EQ(IoError(112, ENOSPC).what(), std::string("I/O error 112"));
  EXPECT_EQ(IoError(1117, EIO).what(), std::string("I/O error 1117"));
}

// Windows tells a missing file from a missing folder; the real file system must give the same.
TEST(IoError, OpeningRealPathsGivesTheirCodes) {
  testing::TempDir dir;
  std::filesystem::create_directory("folder");
  testing::WriteBytes("plain", {1});
  const struct {
    std::string path;
    int code;
  } cases[] = {
      {"missing", 2},    {dir / "missing", 2}, {"no-such-folder/file", 3},
      {"plain/file", 3},  // a file where a folder should be
      {"", 3},           {"folder", 5},
  };
  for (const auto& c : cases) {
    try {
      File::OpenExisting(c.path);
      ADD_FAILURE() << "opened '" << c.path << "'";
    } catch (const IoError& error) {
      EXPECT_EQ(error.Code(), c.code) << "'" << c.path << "'";
    }
  }
}

}  // namespace
}  // namespace kelvane
