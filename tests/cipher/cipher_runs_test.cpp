// The encrypt and decrypt runs as every system runs them.
#include <gtest/gtest.h>

#include "cipher/runs_fixture.h"
#include "keystream/random_source.h"

namespace kelvane {
namespace {

// Records the seed each pass starts from: the generator's state at its first read of the working
// copy, the result "out" just rewound.
struct SeedRecorder {
  explicit SeedRecorder(const CipherRuns& passes) : runs(passes) {}

  // Held by reference, so the recorder must not outlive the runs it watches.
  const CipherRuns& runs;
  std::vector<std::uint32_t> seeds;
  bool passStarting = false;

  // Rewinding "out" arms the recorder and the first read of the working copy disarms it, so later
  // blocks of the same pass add no seed. The state is taken before that block uses the generator,
  // when it still equals the seed. The hook captures this object, which therefore has to outlive
  // the ScopedFaults it is given to.
  testing::SimpleFaultHook Hook() {
    return [this](FileOp op, const std::string& path) {
      if (op == FileOp::Position && path == "out") passStarting = true;
      if (op == FileOp::Read && path == WorkingCopyLabel() && passStarting) {
        seeds.push_back(runs.PassGenerator().State());
        passStarting = false;
      }
      return 0;
    };
  }
};

// Several rows break more than one rule to fix the order: with no output and differing passwords,
// the missing file is reported. Two empty passwords agree, so they get past the comparison and are
// refused as no password. Ten characters are one too many.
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
      // The box is the only call: a refused run sets neither status nor phase.
      EXPECT_EQ(window.calls, Lines{std::string("error: ") + c.message}) << c.password;
      EXPECT_FALSE(WorkingFileExists());
      EXPECT_FALSE(std::filesystem::exists("out"));
    }
  }
}

TEST_F(RunsTest, EncryptRunGoesThroughEveryPhaseWithPassesInGroupOrder) {
  const Bytes plain = testing::PatternBytes(256);
  WriteBytes("in", plain);
  Fill("in", "out", "abcdefg");
  SeedRecorder recorder(runs);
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
  // The password is cut into groups of three, and the decimal character codes of a group are
  // joined into its seed: "abc" is 97, 98, 99 and gives 979899, "def" gives 100101102, and the
  // lone "g" gives 103.
  EXPECT_EQ(recorder.seeds, (std::vector<std::uint32_t>{979899, 100101102, 103}));
  EXPECT_FALSE(WorkingFileExists());
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abcdefg"));
  EXPECT_EQ(ReadBytes("in"), plain);
}

// XOR passes give the same bytes in whatever order they run, so the restored file cannot show the
// order. Only the recorded seeds do.
TEST_F(RunsTest, DecryptRunTakesThePassesInReverseOrder) {
  const Bytes plain = testing::PatternBytes(255);
  WriteBytes("in", Encrypted(plain, "abcdefg"));
  Fill("in", "out", "abcdefg");
  SeedRecorder recorder(runs);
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
  EXPECT_EQ(ReadBytes("out"), plain);
}

// The sizes lie around the 255-byte wipe block and the 2048-byte pass block, with an empty file
// and one of 3 MiB. The passwords have one to nine characters and so need one, two or three
// passes, with full and partly filled last groups.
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
      // The sealed bytes are checked against the reference too, since a round trip alone would
      // also succeed if neither run changed anything.
      EXPECT_EQ(ReadBytes("sealed"), Encrypted(plain, password)) << size << " " << password;
      Fill("sealed", "opened", password);
      ASSERT_EQ(Decrypt(), "");
      EXPECT_EQ(ReadBytes("opened"), plain) << size << " " << password;
      // The working copy must be gone after both runs.
      EXPECT_EQ(testing::FilesIn(dir.Path()), (Lines{"opened", "plain", "sealed"}));
    }
  }
}

// The codes 233, 128 and 120 are joined as 233128120. In UTF-8 the same three characters are six
// bytes, which would make two groups and so two passes with other seeds.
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

// The run has no means of telling a wrong password: it reports success, and the output has the
// right size but other content. Callers cannot take the success message as proof of the password.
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

// Since XOR undoes itself, encrypting a file again with the same password decrypts it, and the run
// neither notices nor warns. The window is not cleared in between, so both success messages are
// there at the end.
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

// A failure after the set-up: the error passes out, the window stays as the run left it, no file
// stays open, the working copy is wiped away, the input is untouched, and the next run works.
TEST_F(RunsTest, FailuresInAPassEndTheRunCleanly) {
  // Serves the last two cases: a folder at the output's name cannot be opened as a file, with or
  // without the slash. The first case needs a folder that does not exist.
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
  // The input is opened before the first status is set, so the window shows no trace of the run.
  EXPECT_TRUE(window.calls.empty());
  EXPECT_EQ(ReadBytes("out"), Bytes{7});
  EXPECT_EQ(testing::FilesIn(dir.Path()), Lines{"out"});
}

TEST_F(RunsTest, AFailedWipeLeavesAWholeOutputAndNoReport) {
  const Bytes plain = testing::PatternBytes(5000);
  WriteBytes("in", plain);
  Fill("in", "out", "abc");
  // The first write of the first wipe round fails.
  window.onStatus = [this](const std::string& text) {
    // Once set, the flag stays set. It marks the end of the passes, which also write to the
    // working copy and have to succeed here.
    wiping = wiping || text == text::CleaningUp;
  };
  {
    testing::ScopedFaults faults([this](FileOp op, const std::string& path) {
      return wiping && op == FileOp::Write && path == WorkingCopyLabel() ? testing::DiskFull.code
                                                                         : 0;
    });
    EXPECT_EQ(Encrypt(), "I/O error 112");
  }
  EXPECT_EQ(window.status, text::CleaningUp);
  EXPECT_TRUE(window.Messages().empty());
  // Wiping starts only after the last pass, so the failure costs the user no data: the output is
  // complete, though no success message was shown.
  EXPECT_EQ(ReadBytes("out"), Encrypted(plain, "abc"));
  EXPECT_FALSE(WorkingFileExists());
}

// Where the output replaces the input, the result takes the input's place only once whole: a
// failure or a stop leaves the input as it was, and no copy behind.
TEST_F(RunsTest, AnInPlaceRunThatEndsEarlyLeavesTheInputWhole) {
  // At 3 MiB the file takes many blocks, so the stop below comes long before a pass could end.
  const Bytes plain = testing::PatternBytes(3 << 20);
  WriteBytes("data", plain);
  Fill("data", "data", "abcdefg");
  {
    // The whole result cannot take the input's place: a move, or the system's replacement.
    testing::ScopedFaults faults([](FileOp op, const std::string&) {
      return op == FileOp::Rename || op == FileOp::Replace ? testing::IoFault.code : 0;
    });
    EXPECT_EQ(Encrypt(), "I/O error 1117");
  }
  EXPECT_TRUE(ReadBytes("data") == plain);
  EXPECT_EQ(testing::FilesIn(dir.Path()), Lines{"data"});

  // A stop in the middle of the first pass.
  window.calls.clear();
  {
    testing::ScopedFaults faults([this](FileOp op, const std::string& path) {
      // The result's writes carry the output's name, "data", although the input still holds that
      // name on disk. The first such write therefore falls within the first pass.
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

TEST_F(RunsTest, ProgressCountsTheBytesOfEveryPassAndWipeRound) {
  WriteBytes("in", testing::PatternBytes(3 << 20));
  Fill("in", "out", "abcd");
  EXPECT_EQ(Encrypt(), "");
  // Two passes of 3 MiB, then three wipe rounds of whole 255-byte blocks.
  const std::uint64_t total = (6u << 20) + 3 * ((3u << 20) + 254) / 255 * 255;
  // "abcd" makes the groups "abc" and "d", so two passes count 6291456 bytes. A wipe round rounds
  // 3 MiB up to 12337 blocks, 3145935 bytes, and three of them add 9437805, for a total of
  // 15729261.
  const auto& reports = window.progress;
  ASSERT_GT(reports.size(), 6u);
  // During the passes a report comes at each full MiB, and the second pass counts on from the
  // first: 4 MiB is one MiB into it.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(reports[i].first, (i + 1) << 20);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    // The total is known from the first report on and includes the wipe, so the bar does not jump
    // back when cleaning up begins.
    EXPECT_EQ(reports[i].second, total);
    if (i > 0) {
      EXPECT_GT(reports[i].first, reports[i - 1].first);
    }
  }
  EXPECT_EQ(reports.back().first, total);
}

}  // namespace
}  // namespace kelvane
