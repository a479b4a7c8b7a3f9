/*
 * Runs the POSIX file layer against real files: reads and writes through File, copies, pending
 * files that get their name last, deletion by identity, link resolution and the refusal of
 * anything but regular files. A TempDir comes first in these tests because the bare names they use
 * are looked up in it. Where a failure cannot be had from the system, a ScopedFaults hook sees the
 * call before it is made: it may shorten the call, return 0 to let it through, or return an error
 * in its place. Failures are then compared as Windows codes, so EIO shows up as 1117.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/io_error.h"
#include "platform/pending_file.h"
#include "platform/posix/system_call.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Gives the code of the IoError the action throws, or 0 when it ends normally. An exception of
// another type is not caught here and fails the test that called.
int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const IoError& error) {
    return error.Code();
  }
  return 0;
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
  // Larger than the file, so the end of the file and not the buffer limits the second read: 4000
  // bytes are taken first, then 1000 of the 2000 asked for, then none.
  std::vector<std::uint8_t> back(6000);
  EXPECT_EQ(again.Read(back.data(), 4000), 4000u);
  EXPECT_EQ(again.Read(back.data() + 4000, 2000), 1000u);
  EXPECT_EQ(again.Read(back.data(), 10), 0u);
  back.resize(5000);
  EXPECT_EQ(back, bytes);
}

// Short reads are carried on until the buffer is full; only the end of the file stops it short,
// and a failure in between is the caller's to see, not a short count.
TEST(File, ReadFullyFillsTheBufferAcrossShortReads) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = testing::PatternBytes(5000);
  WriteBytes("data", bytes);
  int reads = 0;
  int failOnRead = 0;
  // While failOnRead is 0, each read gets at most 700 bytes and every third is reported as
  // interrupted. Filling 3000 bytes thus takes five reads that succeed, four of 700 and one of
  // 200, with two interrupted ones between them that must be made again.
  testing::ScopedFaults faults(FaultHook([&](FileCall& call) {
    if (call.op != FileOp::Read) return 0;
    if (call.count > 700) call.count = 700;
    if (failOnRead != 0) return ++reads == failOnRead ? EIO : 0;
    return ++reads % 3 == 0 ? InterruptedCall : 0;
  }));

  File file = File::OpenForReading("data");
  std::vector<std::uint8_t> head(3000), rest(3000);
  EXPECT_EQ(file.ReadFully(head.data(), head.size()), head.size());
  EXPECT_EQ(file.ReadFully(rest.data(), rest.size()), 2000u);  // the file ends first
  EXPECT_EQ(file.ReadFully(rest.data(), 10), 0u);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  EXPECT_TRUE(std::equal(bytes.begin() + 3000, bytes.end(), rest.begin()));

  file.Rewind();
  // The first read after the rewind succeeds with 700 bytes and the second fails with EIO.
  // ReadFully must throw although part of the buffer is already filled, since returning 700 would
  // look like the end of the file.
  failOnRead = reads + 2;
  EXPECT_THROW(file.ReadFully(head.data(), head.size()), IoError);
}

TEST(File, OpenExistingNeverCreatesAndCreateTruncates) {
  TempDir dir;
  EXPECT_EQ(CodeOf([] { File::OpenExisting("absent"); }), 2);
  EXPECT_FALSE(std::filesystem::exists("absent"));

  WriteBytes("full", testing::PatternBytes(300));
  // Opening and closing without a write must leave all 300 bytes; the same steps through
  // CreateOrTruncate leave none.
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
    // One more descriptor, not two: the move hands the descriptor over, and the emptied source
    // must not close it when both go out of scope.
    EXPECT_EQ(testing::OpenDescriptorCount(), before + 1);
  }
  EXPECT_EQ(testing::OpenDescriptorCount(), before);

  // Declared before the file, so the hook is still in place when the file is destroyed.
  testing::ScopedFaults faults(testing::FailNth(FileOp::Close, 1, EIO));
  File file = File::CreateOrTruncate("b");
  EXPECT_EQ(CodeOf([&] { file.Close(); }), 1117);
  // A close that reports an error must still not leave the descriptor open.
  EXPECT_EQ(testing::OpenDescriptorCount(), before);
}

TEST(File, WriteToAFullDiskRaisesDiskFull) {
  TempDir dir;
  // The write below is four times the size of this disk, so it cannot fit. Mounting may not be
  // possible where the tests run, and then the test is skipped, not failed.
  testing::ScopedTmpfs disk(dir.Path() / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  File file = File::CreateOrTruncate(dir / "disk/big");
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
  // Has to be written before the disk turns read-only; afterwards even this file is refused, as
  // OpenExisting asks for write access.
  WriteBytes(dir / "disk/file", {1, 2, 3});
  ASSERT_TRUE(disk.MakeReadOnly());
  EXPECT_EQ(CodeOf([&] { File::OpenExisting(dir / "disk/file"); }), 5);
  EXPECT_EQ(CodeOf([&] { File::CreateOrTruncate(dir / "disk/new"); }), 5);
}

TEST(CopyContents, OverwritesFromThePositionWithoutCuttingTheTargetShort) {
  TempDir dir;
  const auto bytes = testing::PatternBytes(100000);
  WriteBytes("source", bytes);
  // Both ways of copying must give the same result. The target is written anew each round because
  // the round before has changed it.
  for (const CopyBy how : {CopyBy::Kernel, CopyBy::Writing}) {
    WriteBytes("target", std::vector<std::uint8_t>(150000, 9));
    File from = File::OpenForReading("source");
    File to = File::OpenExisting("target");
    // Taken before the copy and compared after it, to show that the bytes went into the same file
    // and that no new file took over the name.
    const ino_t inode = to.Status().id.number;
    EXPECT_TRUE(CopyContents(from, to, how));
    to.Close();
    std::vector<std::uint8_t> expected = bytes;
    // The source's 100000 bytes, then the 50000 bytes of the old target that lie past them, still
    // 9.
    expected.resize(150000, 9);
    EXPECT_EQ(ReadBytes("target"), expected);
    struct stat st {};
    ASSERT_EQ(::stat("target", &st), 0);
    EXPECT_EQ(st.st_ino, inode);
  }
  // A stop asked for before the copy ends it with nothing copied.
  const std::atomic<std::uint8_t> stop = 1;
  File from = File::OpenForReading("source");
  File to = File::CreateOrTruncate("stopped");
  EXPECT_FALSE(CopyContents(from, to, CopyBy::Kernel, &stop));
  EXPECT_EQ(to.Size(), 0);
}

// Unnamed files, and the locked named files that stand in for them where a file system refuses
// unnamed ones: nothing shows in the folder until the whole file takes its name.
class PendingFileTest : public ::testing::TestWithParam<bool> {
 protected:
  std::optional<PendingFile> Create(const Folder& folder) {
    if (!GetParam()) return PendingFile::CreateUnnamed(folder, "label");
    return PendingFile::CreateUniquelyNamed(folder, "label");
  }
  std::vector<std::string> Hidden(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : testing::FilesIn(folder)) {
      if (name.rfind(".kelvane-", 0) == 0) names.push_back(name);
    }
    return names;
  }
  TempDir dir;
};

TEST_P(PendingFileTest, TakesItsNameOnlyWhenPublishedWithTheReplacedFilesMode) {
  const Folder folder = Folder::Open("");
  struct stat st {};
  // The setgid and sticky bits too: a program may rely on them.
  for (const mode_t mode : {0640, 02640, 01640}) {
    SCOPED_TRACE(mode);
    WriteBytes("target", {1, 2, 3});
    ASSERT_EQ(::chmod("target", mode), 0);
    std::optional<PendingFile> pending = Create(folder);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->Name().has_value(), GetParam());
    EXPECT_EQ(Hidden(dir.Path()).size(), GetParam() ? 1u : 0u);
    const auto bytes = testing::PatternBytes(5000);
    pending->Contents().Write(bytes.data(), bytes.size());
    // The target keeps its old bytes while the new ones are written elsewhere.
    EXPECT_EQ(ReadBytes("target"), (std::vector<std::uint8_t>{1, 2, 3}));
    // The new name reaches the disk: the folder is synced after the rename.
    std::vector<std::string> seen;
    {
      // Returns 0 throughout, so it records the calls without disturbing them. Its scope holds
      // Publish alone, which keeps other syncs out of the list.
      testing::ScopedFaults record([&](FileCall& call) {
        if (call.op == FileOp::Rename) seen.push_back("rename");
        if (call.op == FileOp::Sync)
          seen.push_back(call.fd == folder.Fd() ? "sync folder" : "sync");
        return 0;
      });
      pending->Publish("target");
    }
    // The contents are synced before the rename; the other way round, a crash could leave the name
    // on a file whose bytes never reached the disk.
    EXPECT_EQ(seen, (std::vector<std::string>{"sync", "rename", "sync folder"}));
    EXPECT_EQ(ReadBytes("target"), bytes);
    ASSERT_EQ(::stat("target", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(testing::FilesIn(dir.Path()), std::vector<std::string>{"target"});
  }

  // A new name gets the bits any new file gets.
  std::optional<PendingFile> fresh = Create(folder);
  fresh->Publish("new");
  ASSERT_EQ(::stat("new", &st), 0);
  // With a umask of 022, for example, this is 0644.
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~CurrentUmask());
}

TEST_P(PendingFileTest, ReleasedDiscardedOrFailingItLeavesNothing) {
  const Folder folder = Folder::Open("");
  Create(folder)->Release();
  // Discarded as it goes, overwritten first where asked.
  std::vector<std::uint8_t> atWipe;
  {
    std::optional<PendingFile> discarded = Create(folder);
    discarded->Contents().Write("plain", 5);
    // The callback runs when the pending file is destroyed at the end of this block, while its
    // descriptor is still open.
    discarded->WipeWhenDiscarded([&](File& file) {
      file.Rewind();
      file.Write("xxxxx", 5);
      // Read through the descriptor's entry in /proc, because an unnamed file has no path to open.
      atWipe = ReadBytes("/proc/self/fd/" + std::to_string(file.Fd()));
    });
  }
  EXPECT_EQ(atWipe, (std::vector<std::uint8_t>{'x', 'x', 'x', 'x', 'x'}));
  WriteBytes("target", {1});
  {
    // Outlives the pending file below, which is destroyed first and has to clean up after the
    // failed rename.
    testing::ScopedFaults faults(testing::FailNth(FileOp::Rename, 1, EIO));
    std::optional<PendingFile> pending = Create(folder);
    pending->Contents().Write("xy", 2);
    EXPECT_EQ(CodeOf([&] { pending->Publish("target"); }), 1117);
  }
  // One listing for all three endings: released, discarded and failed.
  EXPECT_EQ(testing::FilesIn(dir.Path()), std::vector<std::string>{"target"});
  EXPECT_EQ(ReadBytes("target"), (std::vector<std::uint8_t>{1}));
}

// Published as new, it takes a free name only: a file at the name stays as it is, one made after
// the look too, and the file is still pending.
TEST_P(PendingFileTest, PublishedAsNewItReplacesNoFile) {
  const Folder folder = Folder::Open("");
  WriteBytes("taken", {1});
  std::optional<PendingFile> pending = Create(folder);
  pending->Contents().Write("xy", 2);
  EXPECT_FALSE(pending->PublishNew("taken"));
  {
    // Made between the look and the system call that names the result.
    testing::ScopedFaults faults([&](FileCall& call) {
      // Either call may be the one that gives the name, depending on the kind of file, so the
      // rival file is made at both.
      if (call.op == FileOp::Link || call.op == FileOp::Rename) WriteBytes("late", {2});
      return 0;
    });
    EXPECT_FALSE(pending->PublishNew("late"));
  }
  // The same pending file after two refusals: its contents must still be whole.
  EXPECT_TRUE(pending->PublishNew("free"));
  EXPECT_EQ(ReadBytes("taken"), std::vector<std::uint8_t>{1});
  EXPECT_EQ(ReadBytes("late"), std::vector<std::uint8_t>{2});
  EXPECT_EQ(ReadBytes("free"), (std::vector<std::uint8_t>{'x', 'y'}));
  EXPECT_EQ(testing::FilesIn(dir.Path()), (std::vector<std::string>{"free", "late", "taken"}));
}

TEST(PendingFile, NamedStandInsAreLockedForTheirLife) {
  TempDir dir;
  const Folder folder = Folder::Open("");
  std::optional<PendingFile> pending = PendingFile::CreateUniquelyNamed(folder, "label");
  const std::string name = *pending->Name();
  // A flock lock belongs to one opening of the file, so this second opening conflicts with the
  // first even within one process. LOCK_NB makes the attempt fail at once where it would otherwise
  // wait forever.
  Descriptor other(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(other.Valid());
  EXPECT_NE(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  pending->Release();
  EXPECT_EQ(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(std::filesystem::exists(name));
}

INSTANTIATE_TEST_SUITE_P(Files, PendingFileTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? std::string("Named") : std::string("Unnamed");
});

TEST(DeleteFromFolder, DeletesOnlyTheFileItWasGiven) {
  TempDir dir;
  std::filesystem::create_directory("d");
  WriteBytes("d/f", {1});
  const Folder folder = Folder::Open("d");
  File file = File::OpenInFolder(folder, "f");
  const FileId identity = file.Status().id;
  // Another file under the same name, and the folder's path moved away: neither misleads it.
  std::filesystem::rename("d/f", "d/old");
  WriteBytes("d/f", {2});
  // The name is right but the file behind it is another one, so it is refused and stays.
  EXPECT_FALSE(DeleteFromFolder(folder, "f", identity));
  EXPECT_TRUE(std::filesystem::exists("d/f"));
  std::filesystem::rename("d/old", "d/f2");
  std::filesystem::rename("d", "moved");
  // The folder was opened before it was moved, and the lookup goes through that open folder, not
  // through the path "d", which is gone.
  EXPECT_TRUE(DeleteFromFolder(folder, "f2", identity));
  EXPECT_FALSE(std::filesystem::exists("moved/f2"));
  EXPECT_TRUE(std::filesystem::exists("moved/f"));
}

TEST(ResolveWriteTarget, FollowsLinksToWhereAWriteWouldLand) {
  TempDir dir;
  std::filesystem::create_directories("a/b");
  std::filesystem::create_symlink("b/file", "a/relative");
  std::filesystem::create_symlink("../relative", "a/b/chain");
  std::filesystem::create_symlink(dir.Path() / "a/absent", "dangling");
  // A relative link is read from the folder that holds it, and the folder's text is not tidied.
  // For "a/b/chain", the link "../relative" leads to "a/b/../relative", whose own link "b/file"
  // gives the folder "a/b/../b" and the name "file". The last link of a chain may point at
  // nothing, since a write would create the file there.
  const struct {
    std::string path;
    std::string folder;
    std::string name;
  } cases[] = {
      {"plain", "", "plain"},
      {"a/b/new", "a/b", "new"},
      {"a/relative", "a/b", "file"},
      {"a/b/chain", "a/b/../b", "file"},
      {"dangling", (dir.Path() / "a").string(), "absent"},
  };
  for (const auto& c : cases) {
    const FolderAndName target = ResolveWriteTarget(c.path);
    EXPECT_EQ(target.folder, c.folder) << c.path;
    EXPECT_EQ(target.name, c.name) << c.path;
  }
}

TEST(SameFile, IdentifiesTheFileBehindItsNames) {
  TempDir dir;
  WriteBytes("a", {1});
  // Same contents as "a", to show that identity and not content is compared.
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
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  // A device is only opened for reading here: tests touch no file they did not make.
  EXPECT_THROW(File::OpenForReading("/dev/zero"), NotRegularFileError);
  EXPECT_THROW(RequireRegularIfExists("/dev/zero"), NotRegularFileError);
  EXPECT_THROW(File::OpenExisting("pipe"), NotRegularFileError);
  EXPECT_THROW(File::OpenForReading("pipe"), NotRegularFileError);
  EXPECT_THROW(RequireRegularIfExists("pipe"), NotRegularFileError);
  EXPECT_THROW(File::CreateOrTruncate("pipe"), NotRegularFileError);
  WriteBytes("target", {1});
  std::filesystem::create_symlink("target", "link");
  // The link is refused although it leads to a regular file: here the entry itself must be one.
  EXPECT_THROW(File::OpenInFolder(Folder::Open(""), "link"), NotRegularFileError);
  try {
    File::OpenExisting("pipe");
  } catch (const NotRegularFileError& error) {
    EXPECT_STREQ(error.what(), "'pipe' is not a regular file");
  }
  WriteBytes("plain", {1});
  EXPECT_NO_THROW(RequireRegularIfExists("plain"));
  // A missing name passes, so that an output yet to be made is not refused.
  EXPECT_NO_THROW(RequireRegularIfExists("missing"));
}

}  // namespace
}  // namespace kelvane
