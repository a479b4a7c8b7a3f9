#include "cipher/cipher_runs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "cipher/keystream_reference.h"
#include "cipher/password_seeds.h"
#include "cipher/random_source.h"
#include "platform/io_error.h"
#include "support/test_support.h"
#include "text/cp1252.h"

namespace kelvane {
namespace {

using testing::ErrorOf;
using testing::ReadBytes;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

Bytes Encrypted(Bytes plain, const std::string& utf8Password) {
  for (const std::int32_t seed : PasswordSeeds(*Utf8ToCp1252(utf8Password))) {
    plain = testing::XorWith(std::move(plain), seed);
  }
  return plain;
}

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
};

TEST_F(RunsTest, InputChecksRunInOrderAndChangeNothing) {
  WriteBytes("in", {1, 2, 3});
  const struct {
    const char* input;
    const char* output;
    const char* password;
    const char* again;
    const char* message;
  } cases[] = {
      {"", "out", "a", "a", text::NoFiles},
      {"", "", "a", "b", text::NoFiles},
      {"in", "", "a", "b", text::NoFiles},
      {"in", "out", "abc", "aBc", text::PasswordsDiffer},
      {"in", "out", "abc", "", text::PasswordsDiffer},
      {"in", "out", "", "abc", text::PasswordsDiffer},
      {"in", "out", "", "", text::NoPassword},
      {"in", "out", "abcdefghij", "abcdefghij", text::PasswordTooLong},
      {"in", "out", "\xE4\xB8\xAD", "\xE4\xB8\xAD", text::PasswordCharacters},
  };
  for (const auto& c : cases) {
    for (const bool decrypt : {false, true}) {
      window.calls.clear();
      Fill(c.input, c.output, c.password, c.again);
      EXPECT_EQ(decrypt ? Decrypt() : Encrypt(), "");
      EXPECT_EQ(outcome, RunOutcome::Refused);
      EXPECT_EQ(window.calls, Lines{std::string("error: ") + c.message}) << c.password;
      EXPECT_FALSE(WorkingFileExists());
      EXPECT_FALSE(std::filesystem::exists("out"));
    }
  }
}

// Records the seed each pass starts from (the generator's state at its first read of the working
// copy, the result "out" just rewound) and watches the working copy to its release.
struct RunRecorder {
  std::vector<std::uint32_t> seeds;
  bool passStarting = false;
  testing::FileWatch working{WorkingCopyLabel()};

  FaultHook Hook() {
    return testing::Watching({&working}, [this](FileOp op, const std::string& path) {
      if (op == FileOp::Position && path == "out") passStarting = true;
      if (op == FileOp::Read && path == WorkingCopyLabel() && passStarting) {
        seeds.push_back(RandomSource.State());
        passStarting = false;
      }
      return 0;
    });
  }
};

Bytes WipePattern(std::int64_t bytes) {
  const Bytes block = testing::ReferenceKeystream(WipeSeed, 255);
  Bytes pattern;
  for (std::int64_t done = 0; done < bytes; done += 255) {
    pattern.insert(pattern.end(), block.begin(), block.end());
  }
  return pattern;
}

TEST_F(RunsTest, EncryptRunGoesThroughEveryPhaseWithPassesInGroupOrder) {
  const Bytes plain = testing::PatternBytes(256);
  WriteBytes("in", plain);
  Fill("in", "out", "abcdefg");
  RunRecorder recorder;
  {
    testing::ScopedFaults faults(recorder.Hook());
    EXPECT_EQ(Encrypt(), "");
  }
  EXPECT_EQ(
      window.calls,
      (Lines{"status: Encrypting file...", "phase: Encrypting", "status: Cleaning up Files...",
             "status: Cleaning up Files...", "status: Cleaning up Files...",
             "info: File successfully Encrypted", "status: Done", "phase: CipherEnded"}));
  EXPECT_EQ(outcome, RunOutcome::Completed);
  EXPECT_EQ(recorder.seeds, (std::vector<std::uint32_t>{979899, 100101102, 103}));
  // The wipe rounds the working copy up to whole blocks of its fixed pattern, then releases it.
  EXPECT_EQ(recorder.working.atRelease, WipePattern(256));
  EXPECT_EQ(recorder.working.atRelease->size(), 510u);
  EXPECT_FALSE(WorkingFileExists());
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abcdefg"));
  EXPECT_EQ(ReadBytes("in"), plain);
}

TEST_F(RunsTest, DecryptRunTakesThePassesInReverseOrder) {
  const Bytes plain = testing::PatternBytes(255);
  WriteBytes("in", Encrypted(plain, "abcdefg"));
  Fill("in", "out", "abcdefg");
  RunRecorder recorder;
  {
    testing::ScopedFaults faults(recorder.Hook());
    EXPECT_EQ(Decrypt(), "");
  }
  EXPECT_EQ(
      window.calls,
      (Lines{"status: Decrypting file...", "phase: Decrypting", "status: Cleaning up Files...",
             "status: Cleaning up Files...", "status: Cleaning up Files...",
             "info: File successfully decrypted", "status: Done", "phase: CipherEnded"}));
  EXPECT_EQ(recorder.seeds, (std::vector<std::uint32_t>{103, 100101102, 979899}));
  EXPECT_EQ(recorder.working.atRelease, WipePattern(255));
  EXPECT_EQ(ReadBytes("out"), plain);
}

TEST_F(RunsTest, DecryptRestoresEncryptAcrossSizesAndPasswords) {
  const std::size_t sizes[] = {0, 1, 254, 255, 256, 2047, 2048, 2049, 3 << 20};
  const char* passwords[] = {"a",
                             "abc",
                             "abcd",
                             "abcdef",
                             "abcdefg",
                             "abcdefghi",
                             "\xC3\xA9\xE2\x82\xAC"
                             "x"};
  for (const std::size_t size : sizes) {
    for (const char* password : passwords) {
      const Bytes plain = testing::PatternBytes(size);
      WriteBytes("plain", plain);
      Fill("plain", "sealed", password);
      ASSERT_EQ(Encrypt(), "");
      EXPECT_EQ(ReadBytes("sealed"), Encrypted(plain, password)) << size << " " << password;
      Fill("sealed", "opened", password);
      ASSERT_EQ(Decrypt(), "");
      EXPECT_EQ(ReadBytes("opened"), plain) << size << " " << password;
      EXPECT_FALSE(WorkingFileExists());
    }
  }
}

TEST_F(RunsTest, PasswordCharactersCountByTheirWindowsCodes) {
  // é € x are 233 128 120 in Windows-1252: one group, seed 233128120.
  const Bytes plain = testing::PatternBytes(3000);
  WriteBytes("in", plain);
  Fill("in", "out",
       "\xC3\xA9\xE2\x82\xAC"
       "x");
  EXPECT_EQ(Encrypt(), "");
  EXPECT_EQ(ReadBytes("out"), testing::XorWith(plain, 233128120));
}

TEST_F(RunsTest, WrongPasswordGivesOtherBytesWithoutError) {
  const Bytes plain = testing::PatternBytes(1000);
  WriteBytes("sealed", Encrypted(plain, "right"));
  Fill("sealed", "opened", "wrong");
  EXPECT_EQ(Decrypt(), "");
  const Bytes opened = ReadBytes("opened");
  EXPECT_EQ(opened.size(), plain.size());
  EXPECT_NE(opened, plain);
  EXPECT_EQ(window.Messages(), Lines{"info: File successfully decrypted"});
}

TEST_F(RunsTest, EncryptingTwiceAndInPlaceRestoresTheInput) {
  const Bytes plain = testing::PatternBytes(5000);
  WriteBytes("data", plain);
  Fill("data", "data", "secret");
  EXPECT_EQ(Encrypt(), "");
  EXPECT_EQ(ReadBytes("data"), Encrypted(plain, "secret"));
  EXPECT_EQ(Encrypt(), "");
  EXPECT_EQ(ReadBytes("data"), plain);
  EXPECT_EQ(window.Messages(),
            (Lines{"info: File successfully Encrypted", "info: File successfully Encrypted"}));
}

// The working copy has no name: a user's file of its name is none of the run's business.
TEST_F(RunsTest, AUsersFileNamedLikeTheWorkingCopyIsLeftAlone) {
  const Bytes kept = testing::PatternBytes(777);
  WriteBytes(WorkingFileName, kept);
  const Bytes plain = testing::PatternBytes(100);
  WriteBytes("in", plain);
  Fill("in", "out", "pw");
  EXPECT_EQ(Encrypt(), "");
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "pw"));
  EXPECT_EQ(ReadBytes(WorkingFileName), kept);

  // Even as the input, or the output.
  Fill(WorkingFileName, "out", "pw");
  EXPECT_EQ(Encrypt(), "");
  EXPECT_EQ(ReadBytes("out"), Encrypted(kept, "pw"));
  Fill("in", WorkingFileName, "pw");
  EXPECT_EQ(Encrypt(), "");
  EXPECT_EQ(ReadBytes(WorkingFileName), Encrypted(plain, "pw"));
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{WorkingFileName, "in", "out"}));
}

// A failure after the set-up: the error passes out, the window stays as the run left it, no file
// stays open, the working copy is wiped away, the input is untouched, and the next run works.
TEST_F(RunsTest, FailuresInAPassEndTheRunCleanly) {
  std::filesystem::create_directory("folder");
  const struct {
    const char* output;
    const char* message;
  } cases[] = {
      {"no-such-folder/out", "Invalid filename"},
      {"folder", "File access denied"},
      {"folder/", "File access denied"},
  };
  for (const auto& c : cases) FailureEndsTheRunCleanly(c.output, c.message);
}

TEST_F(RunsTest, AMissingInputEndsTheRunBeforeAnythingChanges) {
  WriteBytes("out", {7});
  Fill("missing", "out", "abc");
  EXPECT_EQ(Encrypt(), "File not found");
  EXPECT_TRUE(window.calls.empty());
  EXPECT_EQ(ReadBytes("out"), Bytes{7});
  EXPECT_EQ(testing::FilesIn(dir.Path()), Lines{"out"});
}

TEST_F(RunsTest, AFullDiskEndsTheRunCleanly) {
  testing::ScopedTmpfs disk(dir.Path() / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  FailureEndsTheRunCleanly("disk/out", "I/O error 112");
  EXPECT_EQ(testing::FilesIn(dir.Path() / "disk"), Lines{});
}

void RunsTest::FailureEndsTheRunCleanly(const std::string& output, const std::string& message) {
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

TEST_F(RunsTest, AFailedCopyBackEndsTheRunBeforeTheNextPass) {
  WriteBytes("in", testing::PatternBytes(5000));
  Fill("in", "out", "abcdefghi");
  RunRecorder recorder;
  bool resultMade = false;
  const FaultHook watch = recorder.Hook();
  testing::ScopedFaults faults([&](FileCall& call) {
    watch(call);
    resultMade |= call.op == FileOp::CreateUnnamed && call.path == "out";
    return resultMade && call.op == FileOp::Write && call.path == WorkingCopyLabel() ? EIO : 0;
  });
  EXPECT_EQ(Encrypt(), "I/O error 1117");
  EXPECT_EQ(recorder.seeds.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists("out"));
}

TEST_F(RunsTest, AFailedWipeLeavesAWholeOutputAndNoReport) {
  const Bytes plain = testing::PatternBytes(5000);
  WriteBytes("in", plain);
  Fill("in", "out", "abc");
  {
    testing::ScopedFaults faults(testing::FailNth(FileOp::Write, 2, ENOSPC, WorkingCopyLabel()));
    EXPECT_EQ(Encrypt(), "I/O error 112");
  }
  EXPECT_EQ(window.status, text::CleaningUp);
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abc"));
  EXPECT_FALSE(WorkingFileExists());
}

// Where the output replaces the input, the result takes the input's place only once whole: a
// failure or a stop leaves the input as it was, and no copy behind.
TEST_F(RunsTest, AnInPlaceRunThatEndsEarlyLeavesTheInputWhole) {
  const Bytes plain = testing::PatternBytes(3 << 20);
  WriteBytes("data", plain);
  Fill("data", "data", "abcdefg");
  {
    // The whole result cannot take the input's place.
    testing::ScopedFaults faults(testing::FailNth(FileOp::Rename, 1, EIO));
    EXPECT_EQ(Encrypt(), "I/O error 1117");
  }
  EXPECT_TRUE(ReadBytes("data") == plain);
  EXPECT_EQ(testing::FilesIn(dir.Path()), Lines{"data"});

  // A stop in the middle of the first pass.
  window.calls.clear();
  {
    testing::ScopedFaults faults([this](FileOp op, const std::string& path) {
      if (op == FileOp::Write && path == "data") state.StopRequested = 1;
      return 0;
    });
    EXPECT_EQ(Encrypt(), "");
  }
  EXPECT_EQ(outcome, RunOutcome::Stopped);
  // As a click on Stop leaves the window, and nothing more.
  EXPECT_EQ(window.calls, (Lines{"status: Encrypting file...", "phase: Encrypting",
                                 "status: ", "phase: CipherEnded"}));
  EXPECT_TRUE(ReadBytes("data") == plain);
  EXPECT_EQ(testing::FilesIn(dir.Path()), Lines{"data"});
}

TEST_F(RunsTest, AnInPlaceResultKeepsTheInputsPermissionsAndLinks) {
  const Bytes plain = testing::PatternBytes(1000);
  WriteBytes("data", plain);
  ::chmod("data", 0640);
  std::filesystem::create_symlink("data", "link");
  Fill("link", "link", "abc");
  EXPECT_EQ(Encrypt(), "");
  EXPECT_TRUE(std::filesystem::is_symlink("link"));
  EXPECT_EQ(ReadBytes("data"), Encrypted(plain, "abc"));
  struct stat st {};
  ASSERT_EQ(::stat("data", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"data", "link"}));
}

// Only a named working copy, where unnamed files are refused, can fail to go.
TEST_F(RunsTest, ARefusedDeletionOfTheWorkingFileIsReportedAndTheRunCompletes) {
  WriteBytes("in", testing::PatternBytes(600));
  Fill("in", "out", "abc");
  {
    const auto refuseDeletion = testing::FailNth(FileOp::Delete, 1, EPERM, WorkingCopyLabel());
    testing::ScopedFaults faults([&](FileOp op, const std::string& path) {
      return testing::RefuseUnnamed(op) + refuseDeletion(op, path);
    });
    EXPECT_EQ(Encrypt(), "");
  }
  EXPECT_EQ(window.Messages(),
            (Lines{"error: Temporary storage file: encrypt.\xC3\xABnc, could not be deleted",
                   "info: File successfully Encrypted"}));
  EXPECT_EQ(window.status, "Done");
  EXPECT_EQ(window.phase, RunPhase::CipherEnded);
  // What stays behind is the wipe pattern, never the data.
  EXPECT_EQ(ReadBytes(WorkingFileName), WipePattern(600));
}

TEST_F(RunsTest, TheWorkingFileIsPrivateAndAReadOnlyInputCanBeEncrypted) {
  WriteBytes("in", testing::PatternBytes(100));
  ::chmod("in", 0444);
  Fill("in", "out", "abc");
  std::set<mode_t> seenModes;
  testing::ScopedFaults faults([&](FileCall& call) {
    struct stat st {};
    if (call.path == WorkingCopyLabel() && call.fd >= 0 && ::fstat(call.fd, &st) == 0) {
      seenModes.insert(st.st_mode & 0777);
    }
    return 0;
  });
  EXPECT_EQ(Encrypt(), "");
  EXPECT_EQ(seenModes, std::set<mode_t>{0600});
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

TEST_F(RunsTest, ProgressCountsTheBytesOfEveryPassAndWipeRound) {
  WriteBytes("in", testing::PatternBytes(3 << 20));
  Fill("in", "out", "abcd");
  EXPECT_EQ(Encrypt(), "");
  // Two passes of 3 MiB, then three wipe rounds of whole 255-byte blocks.
  const std::uint64_t total = (6u << 20) + 3 * ((3u << 20) + 254) / 255 * 255;
  const auto& reports = window.progress;
  ASSERT_GT(reports.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(reports[i].first, (i + 1) << 20);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].second, total);
    if (i > 0) {
      EXPECT_GT(reports[i].first, reports[i - 1].first);
    }
  }
  EXPECT_EQ(reports.back().first, total);
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// A pipe and a socket made here stand for the devices: a run that lost its checks must not
// rename a result over a real one.
TEST_F(RunsTest, PipesAndDevicesAreRefusedBeforeAnythingChanges) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  const Descriptor socket = testing::BoundSocket("socket");
  WriteBytes("in", testing::PatternBytes(100));
  const struct {
    const char* input;
    const char* output;
    const char* message;
  } cases[] = {
      {"pipe", "out", "'pipe' is not a regular file"},
      {"socket", "out", "'socket' is not a regular file"},
      {"in", "pipe", "'pipe' is not a regular file"},
      {"in", "socket", "'socket' is not a regular file"},
  };
  for (const auto& c : cases) {
    window.calls.clear();
    Fill(c.input, c.output, "abc");
    EXPECT_EQ(Encrypt(), c.message);
    EXPECT_TRUE(window.calls.empty()) << c.input << " " << c.output;
    EXPECT_FALSE(WorkingFileExists());
    EXPECT_FALSE(std::filesystem::exists("out"));
  }
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// Where unnamed files are refused, a user's file may bear the named working copy's name: the
// set-up must not wipe it, and a pass must not empty what it reads.
TEST_F(RunsTest, TheNamedWorkingFileIsNeverTheInputOrTheOutput) {
  testing::ScopedFaults refuse(testing::RefuseUnnamedFiles);
  const Bytes kept = testing::PatternBytes(3000);
  WriteBytes("plain", kept);
  for (const auto& [input, output] : {std::pair{WorkingFileName, std::string("out")},
                                      std::pair{std::string("plain"), WorkingFileName},
                                      std::pair{"./" + WorkingFileName, std::string("out")}}) {
    WriteBytes(WorkingFileName, kept);
    window.calls.clear();
    Fill(input, output, "abc");
    EXPECT_EQ(Encrypt(), "");
    EXPECT_EQ(window.calls, Lines{std::string("error: ") + text::WorkingFileNamed});
    EXPECT_EQ(ReadBytes(WorkingFileName), kept);
  }
  // Names that come to mean the working file only once the run has made it.
  std::filesystem::remove(WorkingFileName);
  std::filesystem::create_symlink(WorkingFileName, "dangling");
  for (const std::string& output : {WorkingFileName, std::string("dangling")}) {
    window.calls.clear();
    Fill("plain", output, "abc");
    EXPECT_EQ(Encrypt(), "");
    EXPECT_EQ(window.calls, Lines{std::string("error: ") + text::WorkingFileNamed});
    EXPECT_FALSE(WorkingFileExists());
  }
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

TEST_F(RunsTest, OddNamesWorkAndAFolderIsRefused) {
  const Bytes plain = testing::PatternBytes(3000);
  for (const std::string name :
       {"with space", "new\nline", "bad\xFF\xFE bytes", "-dash", "\xC3\xA9t\xC3\xA9"}) {
    WriteBytes(name, plain);
    Fill(name, name + ".sealed", "abc");
    EXPECT_EQ(Encrypt(), "") << name;
    Fill(name + ".sealed", name + ".opened", "abc");
    EXPECT_EQ(Decrypt(), "") << name;
    EXPECT_EQ(ReadBytes(name + ".opened"), plain) << name;
  }

  // A symbolic link as the output is written through, as any program opening it would.
  WriteBytes("target", {1});
  std::filesystem::create_symlink("target", "link");
  Fill("with space", "link", "abc");
  EXPECT_EQ(Encrypt(), "");
  EXPECT_TRUE(std::filesystem::is_symlink("link"));
  EXPECT_EQ(ReadBytes("target"), Encrypted(plain, "abc"));

  std::filesystem::create_directory("folder");
  window.calls.clear();
  Fill("folder", "out", "abc");
  EXPECT_EQ(Encrypt(), "'folder' is not a regular file");
  EXPECT_TRUE(window.calls.empty());
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// Every block the working copy ever held is overwritten before it is let go, and that last round
// is on the disk: after a run that completes, one that is stopped and one that fails, with an
// unnamed working copy and with the named one that stands in for it. A result takes its name
// only once its data is synced; one that never does is wiped like the working copy.
TEST_F(RunsTest, TheWipeCoversEveryBlockTheWorkingCopyHeld) {
  enum class End { Encrypted, Decrypted, Stopped, Failed };
  const Bytes plain = testing::PatternBytes(5000);
  for (const bool named : {false, true}) {
    for (const End end : {End::Encrypted, End::Decrypted, End::Stopped, End::Failed}) {
      SCOPED_TRACE(std::to_string(named) + " " + std::to_string(static_cast<int>(end)));
      std::filesystem::remove("out");
      WriteBytes("in", end == End::Decrypted ? Encrypted(plain, "abcdefg") : plain);
      Fill("in", "out", "abcdefg");
      testing::FileWatch working(WorkingCopyLabel());
      testing::FileWatch result("out");
      const auto failWrite = testing::FailNth(FileOp::Write, 3, EIO, "out");
      std::string error;
      {
        testing::ScopedFaults faults(
            testing::Watching({&working, &result}, [&](FileOp op, const std::string& path) {
              if (end == End::Stopped && op == FileOp::Write && path == "out") {
                state.StopRequested = 1;
              }
              return (named ? testing::RefuseUnnamed(op) : 0) +
                     (end == End::Failed ? failWrite(op, path) : 0);
            }));
        error = end == End::Decrypted ? Decrypt() : Encrypt();
      }
      EXPECT_EQ(error, end == End::Failed ? "I/O error 1117" : "");
      EXPECT_EQ(working.files.size(), 1u);    // one file from the copy to the wipe
      EXPECT_EQ(working.copiesAfterRead, 0);  // every copy back written over its own blocks
      EXPECT_GE(working.largest, 5000);
      EXPECT_EQ(working.atRelease, WipePattern(working.largest));
      EXPECT_TRUE(working.syncedAtRelease);
      if (end == End::Encrypted || end == End::Decrypted) {
        EXPECT_EQ(result.syncedWhenNamed, true);
        EXPECT_EQ(ReadBytes("out"), end == End::Encrypted ? Encrypted(plain, "abcdefg") : plain);
      } else {
        EXPECT_FALSE(result.syncedWhenNamed.has_value());
        ASSERT_TRUE(result.atRelease.has_value());
        EXPECT_EQ(*result.atRelease,
                  WipePattern(static_cast<std::int64_t>(result.atRelease->size())));
        EXPECT_FALSE(std::filesystem::exists("out"));
      }
      EXPECT_EQ(testing::FilesIn(dir.Path()), end == End::Encrypted || end == End::Decrypted
                                                  ? (Lines{"in", "out"})
                                                  : Lines{"in"});
    }
  }
}

// A folder renamed, and a link to another folder put in its place, while the passes run: the
// result still lands in the folder the run started with.
TEST_F(RunsTest, AResultLandsInTheFolderChosenWhenTheRunStarted) {
  std::filesystem::create_directory("chosen");
  std::filesystem::create_directory("other");
  WriteBytes("other/out", {7});
  const Bytes plain = testing::PatternBytes(50000);
  WriteBytes("in", plain);
  Fill("in", "chosen/out", "abcdefghi");
  bool swapped = false;
  {
    testing::ScopedFaults faults([&](FileOp op, const std::string& path) {
      if (!swapped && op == FileOp::Write && path == "chosen/out") {
        std::filesystem::rename("chosen", "chosen.orig");
        std::filesystem::create_directory_symlink("other", "chosen");
        swapped = true;
      }
      return 0;
    });
    EXPECT_EQ(Encrypt(), "");
  }
  ASSERT_TRUE(swapped);
  EXPECT_EQ(ReadBytes("chosen.orig/out"), Encrypted(plain, "abcdefghi"));
  EXPECT_EQ(ReadBytes("other/out"), Bytes{7});
  EXPECT_EQ(testing::FilesIn("other"), Lines{"out"});
}

// Where the file system refuses unnamed files, the working copy is the named, locked
// encrypt.ënc and each result a hidden, uniquely named file, gone when the run ends.
TEST_F(RunsTest, WithoutUnnamedFilesNamedStandInsDoTheWork) {
  testing::ScopedFaults refuse(testing::RefuseUnnamedFiles);
  const Bytes plain = testing::PatternBytes(30000);
  WriteBytes("in", plain);
  Fill("in", "sealed", "abcdefgh");
  ASSERT_EQ(Encrypt(), "");
  EXPECT_EQ(ReadBytes("sealed"), Encrypted(plain, "abcdefgh"));
  Fill("sealed", "sealed", "abcdefgh");
  ASSERT_EQ(Decrypt(), "");
  EXPECT_EQ(ReadBytes("sealed"), plain);
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "sealed"}));
}

// A named working copy left by a run that was killed holds a user's data: it is overwritten
// before it goes. One held by a running run is waited for (the console) or refused (the window).
TEST_F(RunsTest, ANamedWorkingCopyLeftBehindIsWipedAndABusyOneWaitedForOrRefused) {
  testing::ScopedFaults refuse(testing::RefuseUnnamedFiles);
  const Bytes plain = testing::PatternBytes(1000);
  WriteBytes("in", plain);
  const Bytes stale = testing::PatternBytes(600, 7);
  WriteBytes(WorkingFileName, stale);
  Descriptor held(::open(WorkingFileName.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(held.Valid());
  Fill("in", "out", "abc");
  ASSERT_EQ(Encrypt(), "");
  EXPECT_EQ(ReadBytes("/proc/self/fd/" + std::to_string(held.Get())), WipePattern(600));
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "out"}));

  // Another run holds it now.
  WriteBytes(WorkingFileName, stale);
  held = Descriptor(::open(WorkingFileName.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
  std::filesystem::remove("out");
  window.calls.clear();
  EXPECT_EQ(Encrypt(), "");
  EXPECT_EQ(window.calls, Lines{std::string("error: ") + text::WorkingFileBusy});
  EXPECT_EQ(ReadBytes(WorkingFileName), stale);
  EXPECT_FALSE(std::filesystem::exists("out"));

  // Asked to wait, it says so; a stop while waiting ends the run with nothing done, and the
  // window restored as any stop restores it.
  request.waitForBusyCopy = true;
  window.onStatus = [this](const std::string& text) {
    if (text == text::WaitingForWorkingCopy) state.StopRequested = 1;
  };
  window.calls.clear();
  EXPECT_EQ(Encrypt(), "");
  EXPECT_EQ(outcome, RunOutcome::Stopped);
  EXPECT_EQ(window.calls, (Lines{std::string("status: ") + text::WaitingForWorkingCopy,
                                 "status: ", "phase: CipherEnded"}));
  window.onStatus = nullptr;

  // The other run ends (here: removes its copy and lets go) after a few tries of this one, which
  // says once that it waits, not once a try.
  int tries = 0;
  testing::ScopedFaults countTries([&](FileOp op, const std::string& path) {
    if (op == FileOp::Lock && path == WorkingCopyLabel() && ++tries == 4) {
      std::filesystem::remove(WorkingFileName);
      held.Close();
    }
    return testing::RefuseUnnamed(op);
  });
  window.calls.clear();
  EXPECT_EQ(Encrypt(), "");
  EXPECT_GE(tries, 4);
  EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(),
                       std::string("status: ") + text::WaitingForWorkingCopy),
            1);
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abc"));
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "out"}));
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// The working copy goes in the current folder: one that cannot be written refuses it before
// anything changes, with the message it always had.
TEST_F(RunsTest, ACurrentFolderThatCannotBeWrittenDeniesTheWorkingCopy) {
  testing::ScopedTmpfs disk(dir.Path() / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  ASSERT_TRUE(disk.MakeReadOnly());
  WriteBytes("in", testing::PatternBytes(1000));
  Fill(dir / "in", dir / "out", "abc");
  std::filesystem::current_path(dir.Path() / "disk");
  std::string error;
  for (const bool named : {false, true}) {
    testing::ScopedFaults faults(
        [named](FileOp op, const std::string&) { return named ? testing::RefuseUnnamed(op) : 0; });
    error = Encrypt();
    EXPECT_EQ(error, "File access denied") << named;
  }
  std::filesystem::current_path(dir.Path());
  EXPECT_TRUE(window.calls.empty());
  EXPECT_FALSE(std::filesystem::exists("out"));
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// Where unnamed files are refused, what killed runs left is found by the next run: a result of
// ours no run holds is wiped and removed; a held one, or another's file, stays. A leftover working
// copy with other names is a user's file: only its name goes, unwiped. One that cannot be removed
// ends the run with a message instead of being tried for ever.
TEST_F(RunsTest, LeftoversOfKilledRunsWithoutUnnamedFiles) {
  testing::ScopedFaults refuse(testing::RefuseUnnamedFiles);
  const Bytes plain = testing::PatternBytes(1000);
  WriteBytes("in", plain);
  const Bytes partial = testing::PatternBytes(3000, 5);
  for (const char* name : {".kelvane-Left01", ".kelvane-Held01", ".kelvane-Open01"}) {
    WriteBytes(name, partial);
  }
  ::chmod(".kelvane-Left01", 0600);
  ::chmod(".kelvane-Held01", 0600);
  ::chmod(".kelvane-Open01", 0644);  // not made by a run
  Descriptor left(::open(".kelvane-Left01", O_RDONLY | O_CLOEXEC));
  Descriptor held(::open(".kelvane-Held01", O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
  const Bytes usersData = testing::PatternBytes(700, 9);
  WriteBytes("users-file", usersData);
  std::filesystem::create_hard_link("users-file", WorkingFileName);

  Fill("in", "out", "abc");
  ASSERT_EQ(Encrypt(), "");
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abc"));
  EXPECT_EQ(ReadBytes("/proc/self/fd/" + std::to_string(left.Get())), WipePattern(3000));
  EXPECT_EQ(testing::FilesIn(dir.Path()),
            (Lines{".kelvane-Held01", ".kelvane-Open01", "in", "out", "users-file"}));
  EXPECT_EQ(ReadBytes(".kelvane-Held01"), partial);
  EXPECT_EQ(ReadBytes("users-file"), usersData);

  WriteBytes(WorkingFileName, partial);
  const auto refuseDeletion = testing::FailNth(FileOp::Delete, 1, EPERM, WorkingCopyLabel());
  testing::ScopedFaults faults([&](FileOp op, const std::string& path) {
    return testing::RefuseUnnamed(op) + refuseDeletion(op, path);
  });
  window.calls.clear();
  EXPECT_EQ(Encrypt(), text::WorkingFileNotDeleted);
  EXPECT_TRUE(window.calls.empty());
  EXPECT_EQ(ReadBytes(WorkingFileName), WipePattern(3000));
}

// A leftover result that cannot be wiped now keeps its name, so that a later run wipes it: it is
// never just let go with the data in it.
TEST_F(RunsTest, ALeftoverThatCannotBeWipedStaysForALaterRun) {
  const Bytes partial = testing::PatternBytes(3000, 5);
  WriteBytes(".kelvane-Left01", partial);
  ::chmod(".kelvane-Left01", 0600);
  WriteBytes("in", testing::PatternBytes(1000));
  Fill("in", "out", "abc");
  {
    testing::ScopedFaults noWipe([](FileOp op, const std::string& path) {
      if (op == FileOp::Write && path.ends_with(".kelvane-Left01")) return ENOSPC;
      return testing::RefuseUnnamed(op);
    });
    ASSERT_EQ(Encrypt(), "");
  }
  EXPECT_EQ(ReadBytes(".kelvane-Left01"), partial);
  {
    testing::ScopedFaults refuse(testing::RefuseUnnamedFiles);
    std::filesystem::remove("out");
    ASSERT_EQ(Encrypt(), "");
  }
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "out"}));
}

}  // namespace
}  // namespace kelvane
