// The encrypt and decrypt runs where POSIX has its own ways: unnamed files and the named,
// locked stand-ins where they are refused, permission bits and owners, links, pipes and sockets,
// file systems mounted for the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "cipher/runs_fixture.h"
#include "keystream/random_source.h"
#include "platform/io_error.h"

namespace kelvane {
namespace {

// Records the seed each pass starts from (the generator's state at its first read of the working
// copy, the result "out" just rewound) and watches the working copy to its release.
struct RunRecorder {
  explicit RunRecorder(const CipherRuns& passes) : runs(passes) {}

  const CipherRuns& runs;
  std::vector<std::uint32_t> seeds;
  bool passStarting = false;
  testing::FileWatch working{WorkingCopyLabel()};

  FaultHook Hook() {
    return testing::Watching({&working}, [this](FileOp op, const std::string& path) {
      if (op == FileOp::Position && path == "out") passStarting = true;
      if (op == FileOp::Read && path == WorkingCopyLabel() && passStarting) {
        seeds.push_back(runs.PassGenerator().State());
        passStarting = false;
      }
      return 0;
    });
  }
};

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

TEST_F(RunsTest, AFullDiskEndsTheRunCleanly) {
  testing::ScopedTmpfs disk(dir.Path() / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  FailureEndsTheRunCleanly("disk/out", "I/O error 112");
  EXPECT_EQ(testing::FilesIn(dir.Path() / "disk"), Lines{});
}

TEST_F(RunsTest, AFailedCopyBackEndsTheRunBeforeTheNextPass) {
  WriteBytes("in", testing::PatternBytes(5000));
  Fill("in", "out", "abcdefghi");
  RunRecorder recorder(runs);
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
  // Asked once: the label reads the current folder, a call the hook would see again.
  const std::string working = WorkingCopyLabel();
  testing::ScopedFaults faults([&](FileCall& call) {
    struct stat st {};
    if (call.path == working && call.fd >= 0 && ::fstat(call.fd, &st) == 0) {
      seenModes.insert(st.st_mode & 0777);
    }
    return 0;
  });
  EXPECT_EQ(Encrypt(), "");
  EXPECT_EQ(seenModes, std::set<mode_t>{0600});
}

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
  // The user's own, named only to start (or end short) like a result of ours.
  for (const char* name : {".kelvane-Left01-notes", ".kelvane-Left"}) {
    WriteBytes(name, usersData);
    ::chmod(name, 0600);
  }

  Fill("in", "out", "abc");
  ASSERT_EQ(Encrypt(), "");
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abc"));
  EXPECT_EQ(ReadBytes("/proc/self/fd/" + std::to_string(left.Get())), WipePattern(3000));
  EXPECT_EQ(testing::FilesIn(dir.Path()),
            (Lines{".kelvane-Held01", ".kelvane-Left", ".kelvane-Left01-notes", ".kelvane-Open01",
                   "in", "out", "users-file"}));
  EXPECT_EQ(ReadBytes(".kelvane-Held01"), partial);
  for (const char* name : {"users-file", ".kelvane-Left01-notes", ".kelvane-Left"}) {
    EXPECT_EQ(ReadBytes(name), usersData) << name;
  }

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

// Unnamed files are refused as "not supported", or by a kernel that does not know them, which
// takes the flag for a folder's; and without /proc an unnamed file is named directly.
TEST_F(RunsTest, TheFallbacksForUnnamedFilesAndTheirNaming) {
  const Bytes plain = testing::PatternBytes(3000);
  WriteBytes("in", plain);
  Fill("in", "out", "abc");
  for (const int refusal : {EOPNOTSUPP, EISDIR}) {
    SCOPED_TRACE(refusal);
    int named = 0;
    testing::ScopedFaults refuse([&](FileOp op, const std::string&) {
      named += op == FileOp::Create;
      return op == FileOp::CreateUnnamed ? refusal : 0;
    });
    ASSERT_EQ(Encrypt(), "");
    EXPECT_EQ(named, 2);  // the working copy and the result
    EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abc"));
  }
  int links = 0;
  testing::ScopedFaults noProc([&](FileOp op, const std::string&) {
    return op == FileOp::Link && ++links == 1 ? ENOENT : 0;
  });
  const std::string error = Encrypt();
  EXPECT_EQ(links, 2);
  // The direct form needs a capability root has.
  if (::geteuid() == 0) {
    EXPECT_EQ(error, "");
    EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abc"));
  }
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "out"}));
}

// Run as root, a result that replaces another user's file is handed to that user.
TEST_F(RunsTest, AReplacedOutputKeepsItsOwnerWhenRunAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away; CI runs as root";
  WriteBytes("in", testing::PatternBytes(1000));
  WriteBytes("out", {7});
  ASSERT_EQ(::chown("out", 4321, 4322), 0);
  Fill("in", "out", "abc");
  ASSERT_EQ(Encrypt(), "");
  struct stat st {};
  ASSERT_EQ(::stat("out", &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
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
