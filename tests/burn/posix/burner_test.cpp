// The burn run where POSIX has its own ways: file systems mounted for the test, pipes, sockets
// and links, folders swapped while the rounds run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "burn/burn_fixture.h"
#include "platform/descriptor.h"

namespace kelvane {
namespace {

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
