// Every file operation of every run, the legacy and the strong format's, made to fail once: the
// error says what happened, nothing stays open, no data is lost or left behind in plain, the
// window is left as the runs promise, and the next run works.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <span>

#include "age/age_runs.h"
#include "burn/burner.h"
#include "cipher/cipher_runs.h"
#include "platform/io_error.h"
#include "support/keystream_reference.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kPassword = "abcdefg";  // three passes
const Bytes kPlain = testing::PatternBytes(5000);

Bytes Encrypted(Bytes data) { return testing::Encrypted(std::move(data), kPassword); }

enum class RunKind {
  Encrypt,
  Decrypt,
  EncryptInPlace,
  DecryptInPlace,
  Burn,
  AgeEncrypt,
  AgeDecrypt,
  Migrate,  // a legacy file into an age file, then burned
};

struct Scenario {
  const char* name;
  RunKind kind;
  bool unnamedRefused = false;  // a file system that refuses unnamed files
  bool folderUnlisted = false;  // a current folder that may be written but not listed
};

const Scenario kScenarios[] = {
    {"encrypt", RunKind::Encrypt},
    {"decrypt", RunKind::Decrypt},
    {"encrypt in place", RunKind::EncryptInPlace},
    {"decrypt in place", RunKind::DecryptInPlace},
    {"burn", RunKind::Burn},
    {"encrypt without unnamed files", RunKind::Encrypt, true},
    {"decrypt in place without unnamed files", RunKind::DecryptInPlace, true},
#ifndef _WIN32  // Windows opens a folder it may write but not list like any other
    {"encrypt in a folder that cannot be listed", RunKind::Encrypt, false, true},
    {"burn in a folder that cannot be listed", RunKind::Burn, false, true},
#endif
};

const Scenario kAgeScenarios[] = {
    {"age encrypt", RunKind::AgeEncrypt},
    {"age decrypt", RunKind::AgeDecrypt},
    {"migrate", RunKind::Migrate},
    {"age decrypt without unnamed files", RunKind::AgeDecrypt, true},
    {"migrate without unnamed files", RunKind::Migrate, true},
#ifndef _WIN32
    {"migrate in a folder that cannot be listed", RunKind::Migrate, false, true},
#endif
};

const FileOp kOps[] = {FileOp::Open,   FileOp::OpenPath, FileOp::Create,  FileOp::CreateUnnamed,
                       FileOp::Read,   FileOp::Write,    FileOp::Size,    FileOp::Position,
                       FileOp::Sync,   FileOp::Close,    FileOp::Copy,    FileOp::Delete,
                       FileOp::Link,   FileOp::Rename,   FileOp::Replace, FileOp::Truncate,
                       FileOp::Lock,   FileOp::Mode,     FileOp::Owner,   FileOp::Status,
                       FileOp::LookUp, FileOp::Control,  FileOp::Access,  FileOp::Scan};

// The hook of a scenario: its file system, and the one fault of the case.
testing::SimpleFaultHook InScenario(const Scenario& scenario, testing::SimpleFaultHook fault) {
  return [scenario, fault](FileOp op, const std::string& path) {
    if (scenario.folderUnlisted && op == FileOp::Open && path == ".") {
      return testing::AccessDenied.code;
    }
    if (const int err = fault ? fault(op, path) : 0) return err;
    return scenario.unnamedRefused ? testing::RefuseUnnamed(op) : 0;
  };
}

bool Decrypting(RunKind kind) {
  return kind == RunKind::Decrypt || kind == RunKind::DecryptInPlace || kind == RunKind::AgeDecrypt;
}
bool InPlace(RunKind kind) {
  return kind == RunKind::EncryptInPlace || kind == RunKind::DecryptInPlace;
}

// The age runs replace an output that is there already: it must stay as it was or be whole.
const Bytes kOldOutput = testing::PatternBytes(700, 7);
// The age file the decrypts read, sealed with kPassword before any fault is set.
Bytes ageSealed;

AgeSealing Sealing() {
  AgeSealing sealing;
  sealing.passphrase = sealing.passphraseAgain = kPassword;
  sealing.workFactor = 10;  // spends no time in scrypt
  return sealing;
}

MigrateRequest Migration() {
  MigrateRequest request;
  request.input = "input";
  request.output = "output";
  request.legacyPassword = kPassword;
  request.codePage = 1252;  // as testing::Encrypted takes the password
  request.sealing = Sealing();
  request.looksRandom = [](std::span<const std::uint8_t>) { return false; };
  request.burn = true;
  request.burnRounds = "1";
  return request;
}

bool IsAge(RunKind kind) {
  return kind == RunKind::AgeEncrypt || kind == RunKind::AgeDecrypt || kind == RunKind::Migrate;
}

// What the run reads as "input".
Bytes Original(RunKind kind) {
  if (kind == RunKind::AgeDecrypt) return ageSealed;
  return Decrypting(kind) || kind == RunKind::Migrate ? Encrypted(kPlain) : kPlain;
}

// One run in the current directory, on a fresh window; returns the error that escaped it.
struct FaultRun {
  testing::RecordingWindow window;
  RunState state;
  CipherRuns runs{window, state};
  AgeRuns ageRuns{window, state};
  std::string error;

  explicit FaultRun(RunKind kind) {
    WriteBytes("input", Original(kind));
    if (IsAge(kind)) WriteBytes("output", kOldOutput);
    try {
      if (kind == RunKind::Burn) {
        BurnRuns(window).Run({"input", "1"});
      } else if (kind == RunKind::AgeEncrypt) {
        ageRuns.Encrypt({"input", "output", Sealing()});
      } else if (kind == RunKind::AgeDecrypt) {
        ageRuns.Decrypt({"input", "output", kPassword, {}});
      } else if (kind == RunKind::Migrate) {
        ageRuns.Migrate(Migration());
      } else {
        runs.Run({"input", InPlace(kind) ? "input" : "output", kPassword, kPassword,
                  Decrypting(kind) ? Direction::Decrypt : Direction::Encrypt});
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
};

std::map<FileOp, int> CountOperations(const Scenario& scenario) {
  testing::TempDir dir;
  std::map<FileOp, int> counts;
  testing::ScopedFaults faults(InScenario(scenario, [&](FileOp op, const std::string&) {
    ++counts[op];
    return 0;
  }));
  FaultRun run(scenario.kind);
  EXPECT_EQ(run.error, "");
  return counts;
}

// Each call of each operation the scenario's run makes, failed once with every fault it can meet
// there: `failOnce` makes the run and judges it.
void FailEachCallOnce(
    const Scenario& scenario,
    const std::function<void(FileOp op, int nth, const testing::NativeError& fault)>& failOnce) {
  const std::map<FileOp, int> counts = CountOperations(scenario);
  std::cout << "[ matrix   ] " << scenario.name << ":";
  for (const auto& [op, count] : counts) std::cout << " " << FileOpName(op) << " x" << count;
  std::cout << "\n";
  for (const FileOp op : kOps) {
    const auto found = counts.find(op);
    for (int nth = 1; found != counts.end() && nth <= found->second; ++nth) {
      for (const auto& [fault, calls] : testing::MatrixFaults) {
        if (!calls.empty() && std::find(calls.begin(), calls.end(), op) == calls.end()) continue;
        SCOPED_TRACE(std::string(FileOpName(op)) + " #" + std::to_string(nth) + ": " +
                     fault.message);
        failOnce(op, nth, fault);
      }
    }
  }
}

// The run with the `nth` call of `op` failed with `fault`, the faults set for it alone.
void RunFailingOnce(const Scenario& scenario, FileOp op, int nth, const testing::NativeError& fault,
                    std::optional<FaultRun>& run) {
  testing::ScopedFaults faults(InScenario(scenario, testing::FailNth(op, nth, fault.code)));
  run.emplace(scenario.kind);
}

class FaultMatrix : public ::testing::TestWithParam<Scenario> {
 protected:
  // One run with the `nth` call of `op` failed with `fault`, judged by what it left.
  void FailOnce(FileOp op, int nth, const testing::NativeError& fault, const Bytes& original,
                const Bytes& result);
};

TEST_P(FaultMatrix, EachOperationFailingOnceLosesNothing) {
  const RunKind kind = GetParam().kind;
  const Bytes original = Original(kind);
  const Bytes result = Decrypting(kind) ? kPlain : Encrypted(kPlain);
  FailEachCallOnce(GetParam(), [&](FileOp op, int nth, const testing::NativeError& fault) {
    FailOnce(op, nth, fault, original, result);
  });
}

// Where the layer meets the fault as the system's own answer, and goes on: a name taken meanwhile
// (another is tried), a replacement the system could not finish (the result is moved into place),
// an output or a file to burn that another program holds sharing reading and writing (written in
// place), what the run can do without (a folder's listing, a result's owner).
bool Recovers(RunKind kind, FileOp op, const std::string& fault) {
  if (op == FileOp::Scan || op == FileOp::Owner) return true;
  const bool exists = fault == "I/O error 80" || fault == "I/O error 183";
  if (exists && (op == FileOp::Create || op == FileOp::Link)) return true;
  const bool shared = fault == "I/O error 32";
  if (op == FileOp::Replace && (shared || fault == "I/O error 1176")) return true;
  // Asked whether another program holds the output, or opening the file to burn with the right
  // to delete it.
  if (op == FileOp::Open && shared) return true;
  if (kind == RunKind::Burn || kind == RunKind::Migrate) {
#ifdef _WIN32
    // There the burned file is deleted through its handle: once marked, it is gone when the
    // handle goes, even by a close that fails.
    if (op == FileOp::Close) return true;
#endif
  }
  return false;
}

void FaultMatrix::FailOnce(FileOp op, int nth, const testing::NativeError& fault,
                           const Bytes& original, const Bytes& result) {
  const RunKind kind = GetParam().kind;
  testing::TempDir dir;
  const int descriptors = testing::OpenDescriptorCount();
  std::optional<FaultRun> run;
  RunFailingOnce(GetParam(), op, nth, fault, run);
  testing::RecordingWindow& window = run->window;
  EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);

  // The error says what happened: the code's message, the box of a refused deletion, or of a
  // working copy another run seems to hold. Only where the layer recovers does the run complete.
  const std::vector<std::string> messages = window.Messages();
  bool completed = false;
  if (run->error.empty()) {
    ASSERT_FALSE(messages.empty());
    completed = messages[0].rfind("info: ", 0) == 0;
    EXPECT_TRUE(completed || messages[0] == std::string("error: ") + text::WorkingFileNotDeleted ||
                messages[0] == std::string("error: ") + text::NotDeleted ||
                messages[0] == std::string("error: ") + text::WorkingFileBusy)
        << messages[0];
    if (completed) {
      EXPECT_TRUE(Recovers(kind, op, fault.message)) << messages[0];
      EXPECT_EQ(messages.size(), 1u);
    }
  } else {
    EXPECT_EQ(run->error, fault.message);
  }

  // Nothing else in the folder: no half-made copy, no copy of the plain data. Only the named
  // working copy may stay: empty, where the run failed as it took it, or when its deletion was
  // refused and said so (then it is wiped).
  const bool copyNotDeleted =
      !messages.empty() && messages[0] == std::string("error: ") + text::WorkingFileNotDeleted;
  for (const std::string& name : testing::FilesIn(dir.Path())) {
    if (name == WorkingFileName) {
      EXPECT_TRUE(std::filesystem::is_empty(name) || copyNotDeleted);
      EXPECT_TRUE(ReadBytes(name) != kPlain);
      continue;
    }
    EXPECT_TRUE(name == "input" || name == "output") << name;
  }

  if (kind == RunKind::Burn) {
    if (!run->error.empty()) {
      EXPECT_EQ(window.status, text::Burning);
      EXPECT_TRUE(std::filesystem::exists("input"));
    }
  } else if (InPlace(kind)) {
    // The input is never cut short: untouched, or replaced by the whole result.
    const Bytes now = ReadBytes("input");
    EXPECT_TRUE(now == original || now == result);
  } else {
    EXPECT_TRUE(ReadBytes("input") == original);
  }
  if (completed) {
    if (kind == RunKind::Burn) {
      EXPECT_FALSE(std::filesystem::exists("input"));
    } else {
      EXPECT_TRUE(ReadBytes(InPlace(kind) ? "input" : "output") == result);
    }
  }

  // The window: unchanged by a failure before the set-up, else as the run left it.
  if (kind != RunKind::Burn && !run->error.empty() && !window.calls.empty()) {
    EXPECT_TRUE(window.status == text::Encrypting || window.status == text::Decrypting ||
                window.status == text::CleaningUp)
        << window.status;
    EXPECT_EQ(window.phase, Decrypting(kind) ? RunPhase::Decrypting : RunPhase::Encrypting);
  }

  // And the next run works, on what this one left.
  std::filesystem::remove_all(dir.Path() / "output");
  testing::ScopedFaults sameFileSystem(InScenario(GetParam(), nullptr));
  FaultRun next(kind);
  EXPECT_EQ(next.error, "");
  if (kind == RunKind::Burn) {
    EXPECT_FALSE(std::filesystem::exists("input"));
  } else {
    EXPECT_TRUE(ReadBytes(InPlace(kind) ? "input" : "output") == result);
    EXPECT_FALSE(std::filesystem::exists(WorkingFileName));
  }
}

// The run with every transfer moving a third of what it asks and every other call of each kind
// interrupted once before it runs.
void RunShortAndInterrupted(const Scenario& scenario, std::optional<FaultRun>& run) {
  std::map<FileOp, int> calls;
  int shortened = 0;
  int interrupted = 0;
  {
    const auto fileSystem = InScenario(scenario, nullptr);
    testing::ScopedFaults faults([&](FileCall& call) {
      if (call.count > 1) {
        call.count = call.count / 3 + 1;
        ++shortened;
      }
      if (call.op != FileOp::Close && ++calls[call.op] % 2 == 1) {
        ++interrupted;
        return InterruptedCall;
      }
      return fileSystem(call.op, call.path);
    });
    run.emplace(scenario.kind);
  }
  EXPECT_GT(shortened, 10);
  EXPECT_GT(interrupted, 10);
}

// Transfers that move fewer bytes than asked are carried on, and calls interrupted by a signal
// are made again: every run gives the same bytes as without either.
TEST_P(FaultMatrix, ShortTransfersAndInterruptedCallsChangeNothing) {
  const RunKind kind = GetParam().kind;
  testing::TempDir dir;
  std::optional<FaultRun> run;
  RunShortAndInterrupted(GetParam(), run);
  EXPECT_EQ(run->error, "");
  EXPECT_TRUE(run->window.Messages().size() == 1 &&
              run->window.Messages()[0].rfind("info: ", 0) == 0);
  const Bytes result = Decrypting(kind) ? kPlain : Encrypted(kPlain);
  if (kind == RunKind::Burn) {
    EXPECT_FALSE(std::filesystem::exists("input"));
  } else {
    EXPECT_TRUE(ReadBytes(InPlace(kind) ? "input" : "output") == result);
  }
  std::vector<std::string> left = testing::FilesIn(dir.Path());
  std::sort(left.begin(), left.end());
  const std::vector<std::string> expected = kind == RunKind::Burn ? std::vector<std::string>{}
                                            : InPlace(kind)
                                                ? std::vector<std::string>{"input"}
                                                : std::vector<std::string>{"input", "output"};
  EXPECT_EQ(left, expected);
}

std::string ScenarioName(const ::testing::TestParamInfo<Scenario>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultMatrix, ::testing::ValuesIn(kScenarios), ScenarioName);

// The strong format's runs write over an output that is there: a failure leaves it as it was or
// whole, and a move keeps the legacy file unless it ends with the burn done.
class AgeFaultMatrix : public ::testing::TestWithParam<Scenario> {
 protected:
  static void SetUpTestSuite() {
    testing::TempDir dir;
    WriteBytes("plain", kPlain);
    testing::RecordingWindow window;
    RunState state;
    ASSERT_EQ(AgeRuns(window, state).Encrypt({"plain", "sealed", Sealing()}),
              RunOutcome::Completed);
    ageSealed = ReadBytes("sealed");
  }

  // The boxes of a run that is done.
  static std::vector<std::string> DoneMessages(RunKind kind) {
    const auto info = [](const char* text) { return std::string("info: ") + text; };
    if (kind == RunKind::Migrate) return {info(text::Migrated), info(text::Burned)};
    return {info(kind == RunKind::AgeEncrypt ? text::Encrypted : text::Decrypted)};
  }

  // Whether `path` holds the whole result: the plain bytes, or an age file of them.
  static bool Whole(RunKind kind, const std::string& path) {
    if (kind == RunKind::AgeDecrypt) return ReadBytes(path) == kPlain;
    testing::RecordingWindow window;
    RunState state;
    AgeRuns runs(window, state);
    const std::string error = testing::ErrorOf([&] {
      runs.Decrypt({path, "opened", kPassword, {}});
    });
    const bool whole = error.empty() && ReadBytes("opened") == kPlain;
    std::filesystem::remove("opened");
    return whole;
  }

  // A run that ended as it should with no fault: the result whole, the input kept or burned,
  // nothing else in the folder.
  static void ExpectDone(RunKind kind, const FaultRun& run, const std::filesystem::path& folder) {
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.window.Messages(), DoneMessages(kind));
    const std::vector<std::string> expected = kind == RunKind::Migrate
                                                  ? std::vector<std::string>{"output"}
                                                  : std::vector<std::string>{"input", "output"};
    EXPECT_EQ(testing::FilesIn(folder), expected);
    EXPECT_TRUE(Whole(kind, "output"));
    if (kind != RunKind::Migrate) {
      EXPECT_TRUE(ReadBytes("input") == Original(kind));
    }
  }

  void FailOnce(FileOp op, int nth, const testing::NativeError& fault);
};

void AgeFaultMatrix::FailOnce(FileOp op, int nth, const testing::NativeError& fault) {
  const RunKind kind = GetParam().kind;
  testing::TempDir dir;
  const int descriptors = testing::OpenDescriptorCount();
  std::optional<FaultRun> run;
  RunFailingOnce(GetParam(), op, nth, fault, run);
  EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);

  // The error says what happened, or the burn after a move could not delete the legacy file; a
  // run completes only where the layer recovers.
  const std::vector<std::string> messages = run->window.Messages();
  const bool completed = run->error.empty() && messages == DoneMessages(kind);
  // A move's age file is whole before the legacy file is burned.
  const bool moved = kind == RunKind::Migrate && !messages.empty() &&
                     messages[0] == std::string("info: ") + text::Migrated;
  if (!run->error.empty()) {
    EXPECT_EQ(run->error, fault.message);
  } else if (!completed) {
    EXPECT_TRUE(moved && messages.size() == 2 &&
                messages[1] == std::string("error: ") + text::NotDeleted)
        << ::testing::PrintToString(messages);
  }
  if (completed) {
    EXPECT_TRUE(Recovers(kind, op, fault.message));
  }

  // No hidden part of a result, no plain copy: only the run's own two files.
  for (const std::string& name : testing::FilesIn(dir.Path())) {
    EXPECT_TRUE(name == "input" || name == "output") << name;
  }
  EXPECT_TRUE(ReadBytes("output") == kOldOutput || Whole(kind, "output"));
  if (completed || moved) {
    EXPECT_TRUE(Whole(kind, "output"));
  }
  if (kind != RunKind::Migrate || !moved) {
    EXPECT_TRUE(ReadBytes("input") == Original(kind));
  } else {
    EXPECT_EQ(std::filesystem::exists("input"), !completed);
  }

  // And the next run works, on what this one left.
  testing::ScopedFaults sameFileSystem(InScenario(GetParam(), nullptr));
  const FaultRun next(kind);
  ExpectDone(kind, next, dir.Path());
}

TEST_P(AgeFaultMatrix, EachOperationFailingOnceLosesNothing) {
  FailEachCallOnce(GetParam(), [this](FileOp op, int nth, const testing::NativeError& fault) {
    FailOnce(op, nth, fault);
  });
}

TEST_P(AgeFaultMatrix, ShortTransfersAndInterruptedCallsChangeNothing) {
  testing::TempDir dir;
  std::optional<FaultRun> run;
  RunShortAndInterrupted(GetParam(), run);
  ExpectDone(GetParam().kind, *run, dir.Path());
}

INSTANTIATE_TEST_SUITE_P(Runs, AgeFaultMatrix, ::testing::ValuesIn(kAgeScenarios), ScenarioName);

}  // namespace
}  // namespace kelvane
