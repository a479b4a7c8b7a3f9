/*
 * Checks file access against the real file system, with injected faults where a real failure is
 * hard to provoke. Failures surface as IoError carrying Windows error numbers, whatever errno the
 * system gave, and CodeOf reduces an action to that number. Each test works in its own temporary
 * folder, which is also the current one, so plain relative names land there. Tests that need a
 * full or read-only disk mount a small tmpfs and skip themselves where mounting is not possible.
 */
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/io_error.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Returns 0 when the action throws nothing, so expecting a nonzero code also proves that it
// failed. Exceptions other than IoError pass through to the test.
int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const IoError& error) {
    return error.Code();
  }
  return 0;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so the names are sorted to compare with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(File, WritesReadsAndReportsSizeAndPosition) {
  TempDir dir;
  File file = File::CreateOrTruncate("data");
  const std::vector<std::uint8_t> bytes = testing::PatternBytes(5000);
  file.Write(bytes.data(), bytes.size());
  EXPECT_EQ(file.Size(), 5000);
  EXPECT_EQ(file.Position(), 5000);
  file.Close();
  EXPECT_FALSE(file.IsOpen());

  File again = File::OpenExisting("data");
  EXPECT_EQ(again.Position(), 0);
  std::vector<std::uint8_t> back(6000);
  EXPECT_EQ(again.Read(back.data(), 4000), 4000u);
  // Only 1000 of the 5000 bytes are left, so a short count is the normal result near the end, and
  // 0 means the end itself.
  EXPECT_EQ(again.Read(back.data() + 4000, 2000), 1000u);
  // This aims at the start of the buffer on purpose: the comparison below would fail if a read at
  // the end touched it.
  EXPECT_EQ(again.Read(back.data(), 10), 0u);
  back.resize(5000);
  EXPECT_EQ(back, bytes);
}

TEST(File, OpenExistingNeverCreatesAndCreateTruncates) {
  TempDir dir;
  EXPECT_EQ(CodeOf([] { File::OpenExisting("absent"); }), 2);
  EXPECT_FALSE(std::filesystem::exists("absent"));

  WriteBytes("full", testing::PatternBytes(300));
  // Opening and closing must leave the length alone, in contrast to the truncation that follows.
  File::OpenExisting("full").Close();
  EXPECT_EQ(std::filesystem::file_size("full"), 300u);
  File::CreateOrTruncate("full").Close();
  EXPECT_EQ(std::filesystem::file_size("full"), 0u);
}

TEST(File, DestructorReleasesAndCloseReportsFailure) {
  TempDir dir;
  const int before = testing::OpenDescriptorCount();
  {
    File file = File::CreateOrTruncate("a");
    File moved = std::move(file);
    // One descriptor for two objects: the move hands it over and does not duplicate it.
    EXPECT_EQ(testing::OpenDescriptorCount(), before + 1);
  }
  EXPECT_EQ(testing::OpenDescriptorCount(), before);

  // Installed before the file is created, so the first close it counts is the explicit one below;
  // EIO is reported as 1117.
  testing::ScopedFaults faults(testing::FailNth(FileOp::Close, 1, EIO));
  File file = File::CreateOrTruncate("b");
  EXPECT_EQ(CodeOf([&] { file.Close(); }), 1117);
  // The descriptor has to be gone even though the close reported an error, or each failure would
  // leak one.
  EXPECT_EQ(testing::OpenDescriptorCount(), before);
}

TEST(File, WriteToAFullDiskRaisesDiskFull) {
  TempDir dir;
  testing::ScopedTmpfs disk(dir.Path() / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  File file = File::CreateOrTruncate(dir / "disk/big");
  // Four times what the disk holds, so the write must run out of room partway.
  const std::vector<std::uint8_t> bytes(256 * 1024, 7);
  try {
    file.Write(bytes.data(), bytes.size());
    FAIL() << "the write went through";
  } catch (const IoError& error) {
    EXPECT_EQ(error.Code(), 112);
    EXPECT_STREQ(error.what(), "I/O error 112");
  }
}

TEST(File, ReadOnlyFileSystemDeniesOpening) {
  TempDir dir;
  testing::ScopedTmpfs disk(dir.Path() / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  WriteBytes(dir / "disk/file", {1, 2, 3});
  // The file has to be written before the switch, since nothing can be created afterwards.
  ASSERT_TRUE(disk.MakeReadOnly());
  // Refused although the file exists and could be read: opening an existing file asks for write
  // access too.
  EXPECT_EQ(CodeOf([&] { File::OpenExisting(dir / "disk/file"); }), 5);
  EXPECT_EQ(CodeOf([&] { File::CreateOrTruncate(dir / "disk/new"); }), 5);
}

TEST(ReplaceWithCopy, ReplacesTheTargetWithAPrivateCopyOfTheBytes) {
  TempDir dir;
  const auto bytes = testing::PatternBytes(100000);
  WriteBytes("source", bytes);
  ::chmod("source", 0444);
  WriteBytes("target", {9, 9, 9});
  ReplaceWithCopy("source", "target");
  EXPECT_EQ(ReadBytes("target"), bytes);
  struct stat st {};
  ASSERT_EQ(::stat("target", &st), 0);
  // The mode comes neither from the source, which is 0444, nor from the old target: the copy is
  // readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The exact listing also shows that no temporary file stays behind after a success.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"source", "target"}));
}

// Writing through the link would overwrite the victim, so the name itself has to be replaced:
// target becomes a plain file and the victim keeps its bytes.
TEST(ReplaceWithCopy, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  TempDir dir;
  WriteBytes("victim", {1, 2, 3});
  std::filesystem::create_symlink("victim", "target");
  WriteBytes("source", {4, 5});
  ReplaceWithCopy("source", "target");
  EXPECT_FALSE(std::filesystem::is_symlink("target"));
  EXPECT_EQ(ReadBytes("target"), (std::vector<std::uint8_t>{4, 5}));
  EXPECT_EQ(ReadBytes("victim"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ReplaceWithCopy, AFailedCopyLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  WriteBytes("target", {1});
  EXPECT_EQ(CodeOf([] { ReplaceWithCopy("missing", "target"); }), 2);
  EXPECT_EQ(ReadBytes("target"), (std::vector<std::uint8_t>{1}));

  testing::ScopedTmpfs disk(dir.Path() / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  WriteBytes("big", testing::PatternBytes(512 * 1024));
  // The source lies outside the small disk, so only writing the copy can hit the limit: 512 KiB
  // into 64 KiB. The empty folder then shows that the partial copy was removed.
  EXPECT_EQ(CodeOf([&] { ReplaceWithCopy("big", dir / "disk/copy"); }), 112);
  EXPECT_TRUE(FolderEntries(dir.Path() / "disk").empty());
}

// Failure is told by the return value, not by an exception, and a file that is already missing
// counts as a failure.
TEST(DeleteFile, ReportsByItsResult) {
  TempDir dir;
  WriteBytes("file", {1});
  EXPECT_TRUE(DeleteFile("file"));
  EXPECT_FALSE(std::filesystem::exists("file"));
  EXPECT_FALSE(DeleteFile("file"));

  WriteBytes("kept", {1});
  // Installed only now, so that the first delete it counts is that of "kept".
  testing::ScopedFaults faults(testing::FailNth(FileOp::Delete, 1, EPERM));
  EXPECT_FALSE(DeleteFile("kept"));
  EXPECT_TRUE(std::filesystem::exists("kept"));
}

// The two files hold the same byte, so comparing contents would wrongly match them, while a hard
// link is the same file under another name. A missing file gives false and does not throw.
TEST(SameFile, IdentifiesTheFileBehindItsNames) {
  TempDir dir;
  WriteBytes("a", {1});
  WriteBytes("b", {1});
  std::filesystem::create_hard_link("a", "hard");
  EXPECT_TRUE(SameFile("a", "a"));
  EXPECT_TRUE(SameFile("a", dir / "a"));
  EXPECT_TRUE(SameFile("a", "hard"));
  EXPECT_FALSE(SameFile("a", "b"));
  EXPECT_FALSE(SameFile("a", "missing"));
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// A pipe with no writer would block an open for reading: it must be refused at once.
TEST(File, OnlyRegularFilesAreOpened) {
  TempDir dir;
  // Mode 0600 gives the owner full access, so the refusal rests on the kind of file and not on
  // permissions.
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  const std::string cases[] = {"pipe", "/dev/null", "/dev/zero"};
  for (const std::string& path : cases) {
    EXPECT_THROW(File::OpenExisting(path), NotRegularFileError) << path;
    EXPECT_THROW(ReplaceWithCopy(path, "copy"), NotRegularFileError) << path;
    EXPECT_THROW(RequireRegularIfExists(path), NotRegularFileError) << path;
  }
  EXPECT_THROW(File::CreateOrTruncate("pipe"), NotRegularFileError);
  // The loop tried to copy from each special file; a refused source must not leave even an empty
  // target.
  EXPECT_FALSE(std::filesystem::exists("copy"));
  // The loop has already shown that the pipe is refused; this looks only at the wording, which
  // quotes the path.
  try {
    File::OpenExisting("pipe");
  } catch (const NotRegularFileError& error) {
    EXPECT_STREQ(error.what(), "'pipe' is not a regular file");
  }
  WriteBytes("plain", {1});
  EXPECT_NO_THROW(RequireRegularIfExists("plain"));
  EXPECT_NO_THROW(RequireRegularIfExists("missing"));
}

}  // namespace
}  // namespace kelvane
