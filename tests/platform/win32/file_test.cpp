// What the file layer promises on Windows, where the system has its own ways: files held by other
// programs, attributes, device names and streams, long paths, names in any script, a working
// copy no other run can open, and nothing left by a run that fails or is stopped.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "burn/burner.h"
#include "cipher/cipher_runs.h"
#include "platform/io_error.h"
#include "platform/quoted_name.h"
#include "platform/win32/system_call.h"
#include "support/keystream_reference.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

using testing::Encrypted;

// A file held open by another program, sharing nothing unless told: the system's own handle, as
// long as this lives.
class HeldBySomeoneElse {
 public:
  explicit HeldBySomeoneElse(const std::string& path, DWORD share = 0)
      : handle_(::CreateFileW(testing::Utf8Path(path).c_str(), GENERIC_READ | GENERIC_WRITE, share,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldBySomeoneElse() { Let(); }
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Let() {
    if (handle_ != INVALID_HANDLE_VALUE)
      ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  }

 private:
  HANDLE handle_;
};

class WindowsFiles : public ::testing::Test {
 protected:
  // The error the run ends with, or "" when it ends with an outcome.
  std::string Cipher(Direction direction, const std::string& input, const std::string& output,
                     const std::string& password = "abcdefg", bool wait = false) {
    window.calls.clear();
    state.StopRequested = 0;
    return testing::ErrorOf([&] {
      outcome = runs.Run({input, output, password, password, direction, wait});
    });
  }
  std::string Burn(const std::string& path) {
    window.calls.clear();
    return testing::ErrorOf([&] { outcome = BurnRuns(window).Run({path, "2"}); });
  }

  testing::TempDir dir;
  testing::RecordingWindow window;
  RunState state;
  CipherRuns runs{window, state};
  std::optional<RunOutcome> outcome;
};

TEST_F(WindowsFiles, AFileOpenElsewhereWithoutSharingIsIoError32) {
  const Bytes plain = testing::PatternBytes(1000);
  WriteBytes("in", plain);
  WriteBytes("out", {7});
  for (const char* held : {"in", "out"}) {
    SCOPED_TRACE(held);
    HeldBySomeoneElse other(held);
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(Cipher(Direction::Encrypt, "in", "out"), "I/O error 32");
    EXPECT_EQ(Burn(held), "I/O error 32");
    other.Let();
    EXPECT_EQ(ReadBytes("in"), plain);
    EXPECT_EQ(ReadBytes("out"), Bytes{7});
    EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "out"}));
  }
}

TEST_F(WindowsFiles, AReadOnlyFileIsReadButNotReplaced) {
  const Bytes plain = testing::PatternBytes(1000);
  WriteBytes("in", plain);
  WriteBytes("out", {7});
  for (const char* name : {"in", "out"}) {
    ASSERT_TRUE(::SetFileAttributesW(testing::Utf8Path(name).c_str(), FILE_ATTRIBUTE_READONLY));
  }
  EXPECT_EQ(Cipher(Direction::Encrypt, "in", "out"), "File access denied");
  EXPECT_EQ(ReadBytes("out"), Bytes{7});
  EXPECT_EQ(Cipher(Direction::Encrypt, "in", "new"), "");
  EXPECT_EQ(ReadBytes("new"), Encrypted(plain, "abcdefg"));
  EXPECT_EQ(Burn("in"), "File access denied");
  EXPECT_EQ(ReadBytes("in"), plain);
  for (const char* name : {"in", "out"}) {
    ::SetFileAttributesW(testing::Utf8Path(name).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// The system's replacement: the result takes the replaced file's attributes, and a new output is
// no hidden file as the result was while it was written.
TEST_F(WindowsFiles, AResultKeepsTheReplacedFilesAttributes) {
  const Bytes plain = testing::PatternBytes(1000);
  WriteBytes("in", plain);
  WriteBytes("out", {7});
  const auto attributes = [](const char* name) {
    return ::GetFileAttributesW(testing::Utf8Path(name).c_str());
  };
  ASSERT_TRUE(::SetFileAttributesW(testing::Utf8Path("out").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Cipher(Direction::Encrypt, "in", "out"), "");
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abcdefg"));
  EXPECT_NE(attributes("out") & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Cipher(Direction::Encrypt, "in", "new"), "");
  EXPECT_EQ(attributes("new") & FILE_ATTRIBUTE_HIDDEN, 0u);
  ::SetFileAttributesW(testing::Utf8Path("out").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFiles, DeviceNamesAndStreamsAreNoRegularFiles) {
  WriteBytes("in", testing::PatternBytes(100));
  for (const std::string name : {"CON", "NUL", "COM1", "nul.txt", "in:stream"}) {
    SCOPED_TRACE(name);
    // Named as the command prompt quotes names, as every message of the console does.
    const std::string refusal = QuoteName(name) + " is not a regular file";
    EXPECT_EQ(Cipher(Direction::Encrypt, name, "out"), refusal);
    EXPECT_EQ(Cipher(Direction::Encrypt, "in", name), refusal);
    EXPECT_EQ(Burn(name), refusal);
    EXPECT_EQ(testing::FilesIn(dir.Path()), Lines{"in"});
  }
}

TEST_F(WindowsFiles, LongPathsAndNamesInAnyScript) {
  // Past the 260 characters of the old limit, in folders named in Cyrillic and CJK.
  std::string folder;
  while (folder.size() < 300)
    folder += "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0-\xE6\x96\x87\xE4\xBB\xB6/";
  std::filesystem::create_directories(testing::Utf8Path(folder));
  const Bytes plain = testing::PatternBytes(5000);
  const std::string input = folder + "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt";
  const std::string sealed = folder + "\xE6\x96\x87\xE4\xBB\xB6.sealed";
  WriteBytes(input, plain);
  ASSERT_EQ(Cipher(Direction::Encrypt, input, sealed), "");
  EXPECT_EQ(ReadBytes(sealed), Encrypted(plain, "abcdefg"));
  ASSERT_EQ(Cipher(Direction::Decrypt, sealed, sealed), "");
  EXPECT_EQ(ReadBytes(sealed), plain);
  EXPECT_EQ(Burn(input), "");
  EXPECT_FALSE(std::filesystem::exists(testing::Utf8Path(input)));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(testing::Utf8Path(folder)),
                          std::filesystem::directory_iterator()),
            1);  // the result alone
}

// The working copy bears its one name, opened so that nobody else can open it: a run that finds
// it held waits for it (the console) or is refused (the window), and nothing of it stays.
TEST_F(WindowsFiles, AWorkingCopyHeldByAnotherRunIsWaitedForOrRefused) {
  const Bytes plain = testing::PatternBytes(3000);
  WriteBytes("in", plain);
  {
    HeldBySomeoneElse otherRun(WorkingFileName);
    ASSERT_TRUE(otherRun.Held());
    EXPECT_EQ(Cipher(Direction::Encrypt, "in", "out"), "");
    EXPECT_EQ(window.calls, Lines{std::string("error: ") + text::WorkingFileBusy});
    EXPECT_FALSE(std::filesystem::exists("out"));

    int tries = 0;
    window.onStatus = [&](const std::string& text) {
      if (text == text::WaitingForWorkingCopy && ++tries == 1) otherRun.Let();
    };
    EXPECT_EQ(Cipher(Direction::Encrypt, "in", "out", "abcdefg", true), "");
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abcdefg"));
  }
  // What the other run left under the name was wiped, then deleted with the run's own copy.
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "out"}));
}

TEST_F(WindowsFiles, AFailureOrAStopLeavesNoCopyAndTheOutputAsItWas) {
  const Bytes plain = testing::PatternBytes(100000);
  WriteBytes("in", plain);
  WriteBytes("out", {7});
  const int handles = testing::OpenDescriptorCount();
  const struct {
    FileOp op;
    int nth;
  } faults[] = {{FileOp::Write, 3}, {FileOp::Read, 3}, {FileOp::Sync, 1}, {FileOp::Replace, 1}};
  for (const auto& [op, nth] : faults) {
    SCOPED_TRACE(FileOpName(op));
    {
      testing::ScopedFaults faults(testing::FailNth(op, nth, testing::IoFault.code));
      EXPECT_EQ(Cipher(Direction::Encrypt, "in", "out"), "I/O error 1117");
    }
    EXPECT_EQ(ReadBytes("out"), Bytes{7});
    EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "out"}));
  }
  {
    testing::ScopedFaults stopMidway([&](FileOp op, const std::string& path) {
      if (op == FileOp::Write && path == "out") state.StopRequested = 1;
      return 0;
    });
    EXPECT_EQ(Cipher(Direction::Encrypt, "in", "out"), "");
    EXPECT_EQ(outcome, RunOutcome::Stopped);
  }
  EXPECT_EQ(ReadBytes("out"), Bytes{7});
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "out"}));
  EXPECT_EQ(testing::OpenDescriptorCount(), handles);
}

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// An output another program holds sharing reading and writing cannot be replaced: the result is
// written into it, as the original program wrote its outputs, and nothing stays beside it.
TEST_F(WindowsFiles, AnOutputHeldSharingReadingAndWritingGetsTheResultInPlace) {
  const Bytes plain = testing::PatternBytes(5000);
  WriteBytes("in", plain);
  WriteBytes("out", testing::PatternBytes(9000, 1));  // longer: the result must cut it
  HeldBySomeoneElse other("out", kShareReadWrite);
  ASSERT_TRUE(other.Held());
  EXPECT_EQ(Cipher(Direction::Encrypt, "in", "out"), "");
  EXPECT_EQ(outcome, RunOutcome::Completed);
  other.Let();
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abcdefg"));
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "out"}));
}

// Should that write fail too, the finished result stays beside the output, named by the error.
TEST_F(WindowsFiles, AResultThatCannotBeWrittenInPlaceIsKeptUnderTheNameTheErrorGives) {
  const Bytes plain = testing::PatternBytes(5000);
  WriteBytes("in", plain);
  WriteBytes("out", {7});
  HeldBySomeoneElse other("out", kShareReadWrite);
  ASSERT_TRUE(other.Held());
  // The passes write the result under the output's name too: only writes once the output is
  // opened to be written in place fail.
  bool inPlace = false;
  std::string error;
  {
    testing::ScopedFaults failInPlace([&](FileOp op, const std::string& path) {
      inPlace |= op == FileOp::Open && path == "out";
      return inPlace && op == FileOp::Write && path == "out" ? testing::DiskFull.code : 0;
    });
    try {
      runs.Run({"in", "out", "abcdefg", "abcdefg", Direction::Encrypt});
    } catch (const ResultKeptError& kept) {
      error = kept.what();
      EXPECT_EQ(kept.Path(), "out");
      EXPECT_EQ(error, "I/O error 112; the finished result is kept as " + QuoteName(kept.Kept()));
      EXPECT_EQ(ReadBytes(kept.Kept()), Encrypted(plain, "abcdefg"));
      std::filesystem::remove(testing::Utf8Path(kept.Kept()));
    }
  }
  EXPECT_TRUE(inPlace);
  EXPECT_NE(error, "");
  other.Let();
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "out"}));
}

// A refused replacement that the system could not finish: the result is moved into place.
TEST_F(WindowsFiles, AReplacementTheSystemLeftHalfDoneIsFinishedByAMove) {
  const Bytes plain = testing::PatternBytes(5000);
  WriteBytes("in", plain);
  WriteBytes("out", {7});
  int moves = 0;
  testing::ScopedFaults unfinished([&](FileOp op, const std::string&) {
    moves += op == FileOp::Rename;
    return op == FileOp::Replace ? ERROR_UNABLE_TO_MOVE_REPLACEMENT : 0;
  });
  EXPECT_EQ(Cipher(Direction::Encrypt, "in", "out"), "");
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abcdefg"));
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"in", "out"}));
}

// A file to burn that another program holds sharing reading and writing is overwritten every
// round; only its deletion is refused.
TEST_F(WindowsFiles, AFileToBurnHeldSharingReadingAndWritingIsOverwrittenButNotDeleted) {
  WriteBytes("victim", testing::PatternBytes(1000));
  HeldBySomeoneElse other("victim", kShareReadWrite);
  ASSERT_TRUE(other.Held());
  EXPECT_EQ(Burn("victim"), "");
  EXPECT_EQ(window.Messages(), Lines{"error: File could not be deleted"});
  other.Let();
  const Bytes left = ReadBytes("victim");
  EXPECT_EQ(left.size(), 1020u);  // rounded up to whole blocks of 255
  EXPECT_NE(Bytes(left.begin(), left.begin() + 1000), testing::PatternBytes(1000));
}

// A file another program holds open for writing, sharing reading and writing, can still be read.
TEST_F(WindowsFiles, AnInputOpenForWritingElsewhereIsRead) {
  const Bytes plain = testing::PatternBytes(3000);
  WriteBytes("in", plain);
  HeldBySomeoneElse writer("in", kShareReadWrite);
  ASSERT_TRUE(writer.Held());
  EXPECT_EQ(Cipher(Direction::Encrypt, "in", "out"), "");
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abcdefg"));
}

TEST_F(WindowsFiles, MissingFoldersFoldersAsFilesAndNamesWindowsCannotGive) {
  WriteBytes("in", testing::PatternBytes(100));
  std::filesystem::create_directories("data/full");
  EXPECT_EQ(Cipher(Direction::Encrypt, "in", "nowhere\\out"), "Invalid filename");
  EXPECT_EQ(Cipher(Direction::Encrypt, "data", "out"), "File access denied");
  EXPECT_EQ(Burn("data"), "File access denied");
  for (const std::string name : {"in.", "in ", "data/in."}) {
    SCOPED_TRACE(name);
    const char* refusal = "Windows does not allow a name that ends in a dot or a space";
    EXPECT_EQ(Cipher(Direction::Encrypt, name, "out"), refusal);
    EXPECT_EQ(Cipher(Direction::Encrypt, "in", name), refusal);
    EXPECT_EQ(Burn(name), refusal);
  }
  // A path is named as it was typed, with its own separators.
  for (const std::string path : {"data/full/b", "data\\full\\b", "data/full\\b"}) {
    try {
      BurnRuns(window).Run({path, "0"});
      ADD_FAILURE() << path << " was burned";
    } catch (const IoError& error) {
      EXPECT_EQ(error.Path(), path);
      EXPECT_STREQ(error.what(), "File not found");
    }
  }
  EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"data", "in"}));
}

// Past 245 characters a path takes the long form: a file inside such a folder has no room
// otherwise. A folder path of exactly 250 characters, and files inside it, work.
TEST_F(WindowsFiles, LongPathFormFrom246CharactersOn) {
  const std::string base = Utf8(FullWidePath("x"));  // the current folder, with a name
  std::string folder = base.substr(0, base.size() - 1);
  folder += std::string(250 - folder.size(), 'f');
  ASSERT_EQ(folder.size(), 250u);
  EXPECT_TRUE(WidePath(folder).starts_with(L"\\\\?\\"));
  EXPECT_TRUE(WidePath(folder.substr(0, 246)).starts_with(L"\\\\?\\"));
  EXPECT_EQ(WidePath(folder.substr(0, 245)), Wide(folder.substr(0, 245)));
  ASSERT_TRUE(::CreateDirectoryW(WidePath(folder).c_str(), nullptr));
  const Bytes plain = testing::PatternBytes(3000);
  const std::string file = folder + "\\a";
  WriteBytes(file, plain);
  ASSERT_EQ(Cipher(Direction::Encrypt, file, file), "");
  EXPECT_EQ(ReadBytes(file), Encrypted(plain, "abcdefg"));
  EXPECT_EQ(Burn(file), "");
  EXPECT_TRUE(std::filesystem::is_empty(testing::Utf8Path(folder)));
}

}  // namespace
}  // namespace kelvane
