// The strong format's runs where POSIX has its own ways: unnamed files and the named stand-ins
// where they are refused, the disk's writeback, symbolic links, permission bits, file systems
// mounted for the test.

#include "age/age_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "age/age_runs_fixture.h"
#include "age/keys.h"
#include "keystream/junk_block.h"
#include "platform/io_error.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

// Asking the disk to start early is a hint: a system that refuses it still gets a whole file.
TEST_F(AgeRunsTest, ARefusedWritebackIsNoError) {
  const Bytes plain = PatternBytes(20 << 20);
  WriteBytes("plain", plain);
  int asked = 0;
  testing::ScopedFaults faults([&](FileOp op, const std::string&) {
    if (op != FileOp::Writeback) return 0;
    ++asked;
    return testing::AccessDenied.code;
  });
  ASSERT_EQ(runs.Encrypt({"plain", "sealed", Passphrase("pw")}), RunOutcome::Completed);
  ASSERT_EQ(runs.Decrypt({"sealed", "opened", "pw", {}}), RunOutcome::Completed);
  EXPECT_EQ(ReadBytes("opened"), plain);
  EXPECT_GE(asked, 4);  // twice for each 20 MiB file
}

// An age file written over its own plain input would free the plain blocks unwiped.
TEST_F(AgeRunsTest, EncryptRefusesAnOutputThatIsItsInputBeforeWritingAnything) {
  const Bytes plain = PatternBytes(5000);
  WriteBytes("plain", plain);
  std::filesystem::create_hard_link("plain", "hard");
  std::filesystem::create_symlink("plain", "link");
  for (const std::string& output : {std::string("plain"), std::string("./plain"), dir / "plain",
                                    std::string("hard"), std::string("link")}) {
    SCOPED_TRACE(output);
    window.calls.clear();
    EXPECT_EQ(runs.Encrypt({"plain", output, Passphrase("pw")}), RunOutcome::Refused);
    EXPECT_EQ(window.calls,
              std::vector<std::string>{std::string("error: ") + text::AgeOutputIsInput});
    EXPECT_EQ(ReadBytes("plain"), plain);
  }
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"hard", "link", "plain"}));
}

// A file made at the name after keygen looked is kept, and keygen says so: an unnamed identity
// file is linked under the name, a named stand-in renamed, or where the file system cannot rename
// without replacing, linked; none of them replaces.
TEST_F(AgeRunsTest, KeygenReplacesNoFileMadeAfterItLooked) {
  const Bytes theirs = Text("someone's only copy of a key\n");
  const struct {
    const char* name;
    bool named;
    bool renameRefused;
    bool madeMeanwhile;
  } cases[] = {
      {"unnamed", false, false, true},
      {"named", true, false, true},
      {"named, no rename without replacing", true, true, true},
      {"named, no rename without replacing, the name free", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("me.key");
    bool made = false;
    const std::string error = testing::ErrorOf([&] {
      testing::ScopedFaults faults([&](FileOp op, const std::string&) {
        if (c.named && op == FileOp::CreateUnnamed) return EOPNOTSUPP;
        if (op != FileOp::Link && op != FileOp::Rename) return 0;
        if (c.madeMeanwhile && !made) WriteBytes("me.key", theirs);
        made = true;
        return c.renameRefused && op == FileOp::Rename ? EINVAL : 0;
      });
      GenerateIdentity("me.key", nullptr);
    });
    EXPECT_TRUE(made);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"me.key"});
    if (c.madeMeanwhile) {
      EXPECT_EQ(error, "the file exists; a new identity replaces no file");
      EXPECT_EQ(ReadBytes("me.key"), theirs);
    } else {
      EXPECT_EQ(error, "");
      const Bytes key = ReadBytes("me.key");
      EXPECT_EQ(age::ParseIdentities(std::string(key.begin(), key.end()), "me.key").size(), 1u);
      EXPECT_EQ(std::filesystem::status("me.key").permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
  }
}

// The plain bytes a decrypt wrote before it was given up, stopped or at a damaged chunk, are
// overwritten and on the disk before its result goes, unnamed or a named stand-in.
TEST_F(AgeRunsTest, ADecryptGivenUpMidwayWipesWhatItWrote) {
  const Crafted good;
  // More than the plain side's buffer holds, then a chunk that does not open.
  std::vector<Bytes> chunks;
  for (std::uint64_t i = 0; i < 6; ++i) chunks.push_back(good.Chunk(i, false, kChunk));
  Bytes damaged = good.Chunk(6, false, kChunk);
  damaged[100] ^= 1;
  chunks.push_back(damaged);
  chunks.push_back(good.Chunk(7, true, 10));
  WriteBytes("damaged", good.File(chunks));
  chunks[6] = good.Chunk(6, false, kChunk);
  WriteBytes("whole", good.File(chunks));
  for (const bool named : {false, true}) {
    for (const bool stopped : {false, true}) {
      SCOPED_TRACE(std::string(named ? "named" : "unnamed") + (stopped ? ", stopped" : ""));
      state.StopRequested = 0;
      testing::FileWatch result("out");
      const std::string error = testing::ErrorOf([&] {
        testing::ScopedFaults faults(
            testing::Watching({&result}, [&](FileOp op, const std::string& path) {
              if (stopped && op == FileOp::Write && path == "out") state.StopRequested = 1;
              return named ? testing::RefuseUnnamed(op) : 0;
            }));
        EXPECT_EQ(runs.Decrypt({stopped ? "whole" : "damaged", "out", "pw", {}}),
                  RunOutcome::Stopped);
      });
      EXPECT_EQ(!error.empty(), !stopped) << error;
      ASSERT_TRUE(result.atRelease.has_value());
      const Bytes& left = *result.atRelease;
      EXPECT_GE(result.largest, std::int64_t{4} * static_cast<std::int64_t>(kChunk));
      EXPECT_EQ(left.size(), OverwrittenSize(static_cast<std::uint64_t>(result.largest)));
      // One block over and over, no plain byte.
      bool repeats = left.size() >= 255;
      for (std::size_t i = 255; repeats && i < left.size(); ++i) repeats = left[i] == left[i % 255];
      EXPECT_TRUE(repeats);
      EXPECT_FALSE(std::equal(left.begin(), left.begin() + 255, PatternBytes(kChunk).begin()));
      EXPECT_TRUE(result.syncedAtRelease);
      EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"damaged", "whole"}));
    }
  }
}

// The disk fills half-way: no age file and no hidden part of one is left, and the legacy file
// that was to be burned afterwards stays as it was.
TEST_F(MigrateTest, AFullDiskLeavesNothingAndBurnsNothing) {
  testing::ScopedTmpfs disk(dir.Path() / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  Legacy(TextBytes(4 * kChunk), "abc");
  const Bytes legacy = ReadBytes("legacy");
  MigrateRequest moved = Request("abc");
  moved.output = "disk/moved.age";
  EXPECT_THROW(runs.Migrate(moved), IoError);
  WriteBytes("plain", TextBytes(4 * kChunk));
  EXPECT_THROW(runs.Encrypt({"plain", "disk/sealed.age", Passphrase("pw")}), IoError);
  EXPECT_EQ(FilesIn(dir.Path() / "disk"), std::vector<std::string>{});
  EXPECT_EQ(ReadBytes("legacy"), legacy);
}

}  // namespace
}  // namespace kelvane
