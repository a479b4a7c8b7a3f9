// Every file operation of every run, made to fail once: the error says what happened, nothing
// stays open, no data is lost or left behind in plain, the window is left as the runs promise,
// and the next run works.
#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <map>

#include "burn/burner.h"
#include "cipher/cipher_runs.h"
#include "cipher/keystream_reference.h"
#include "cipher/password_seeds.h"
#include "platform/cp1252.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kPassword = "abcdefg";  // three passes
const Bytes kPlain = testing::PatternBytes(5000);

Bytes Encrypted(Bytes data) {
  for (const std::int32_t seed : PasswordSeeds(kPassword)) data = testing::XorWith(data, seed);
  return data;
}

enum class RunKind { Encrypt, Decrypt, EncryptInPlace, DecryptInPlace, Burn };

struct Scenario {
  const char* name;
  RunKind kind;
};

const Scenario kScenarios[] = {
    {"encrypt", RunKind::Encrypt},
    {"decrypt", RunKind::Decrypt},
    {"encrypt in place", RunKind::EncryptInPlace},
    {"decrypt in place", RunKind::DecryptInPlace},
    {"burn", RunKind::Burn},
};

const FileOp kOps[] = {FileOp::Open, FileOp::Create,   FileOp::Read, FileOp::Write,
                       FileOp::Size, FileOp::Position, FileOp::Sync, FileOp::Close,
                       FileOp::Copy, FileOp::Delete};

bool Decrypting(RunKind kind) {
  return kind == RunKind::Decrypt || kind == RunKind::DecryptInPlace;
}
bool InPlace(RunKind kind) {
  return kind == RunKind::EncryptInPlace || kind == RunKind::DecryptInPlace;
}

// One run in the current directory, on a fresh window; returns the error that escaped it.
struct FaultRun {
  testing::RecordingWindow window;
  RunState state;
  CipherRuns runs{window, state};
  std::string error;

  explicit FaultRun(RunKind kind) {
    const Bytes input = Decrypting(kind) ? Encrypted(kPlain) : kPlain;
    WriteBytes("input", input);
    window.texts[Control::Edit1] = "input";
    window.texts[Control::Edit2] = InPlace(kind) ? "input" : "output";
    window.texts[Control::Edit3] = "input";
    window.texts[Control::Edit4] = kPassword;
    window.texts[Control::Edit5] = kPassword;
    window.texts[Control::Edit6] = "1";
    window.visible[Control::Button9] = Decrypting(kind);
    try {
      if (kind == RunKind::Burn) {
        BurnRun(window, state);
      } else if (Decrypting(kind)) {
        runs.DecryptRun();
      } else {
        runs.EncryptRun();
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
};

std::map<FileOp, int> CountOperations(RunKind kind) {
  testing::TempDir dir;
  std::map<FileOp, int> counts;
  testing::ScopedFaults faults([&](FileOp op, const std::string&) {
    ++counts[op];
    return 0;
  });
  FaultRun run(kind);
  EXPECT_EQ(run.error, "");
  return counts;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class FaultMatrix : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultMatrix, EachOperationFailingOnceLosesNothing) {
  const RunKind kind = GetParam().kind;
  const std::map<FileOp, int> counts = CountOperations(kind);
  std::cout << "[ matrix   ] " << GetParam().name << ":";
  for (const auto& [op, count] : counts) std::cout << " " << FileOpName(op) << " x" << count;
  std::cout << "\n";

  const Bytes original = Decrypting(kind) ? Encrypted(kPlain) : kPlain;
  const Bytes result = Decrypting(kind) ? kPlain : Encrypted(kPlain);
  for (const FileOp op : kOps) {
    const auto found = counts.find(op);
    for (int nth = 1; found != counts.end() && nth <= found->second; ++nth) {
      SCOPED_TRACE(std::string(FileOpName(op)) + " #" + std::to_string(nth));
      testing::TempDir dir;
      const int descriptors = testing::OpenDescriptorCount();
      std::optional<FaultRun> run;
      {
        testing::ScopedFaults faults(testing::FailNth(op, nth, EIO));
        run.emplace(kind);
      }
      testing::RecordingWindow& window = run->window;
      EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);

      // The error says what happened: the code's message, or the box of a refused deletion.
      const std::vector<std::string> messages = window.Messages();
      if (run->error.empty()) {
        ASSERT_EQ(op, FileOp::Delete);
        ASSERT_FALSE(messages.empty());
        EXPECT_TRUE(messages[0] == std::string("error: ") + text::WorkingFileNotDeleted ||
                    messages[0] == std::string("error: ") + text::NotDeleted)
            << messages[0];
      } else {
        EXPECT_EQ(run->error, "I/O error 1117");
      }

      // No half-made copy, and no copy of the plain data.
      for (const std::string& name : FilesIn(dir.Path())) {
        EXPECT_EQ(name.rfind(".kelvane-", 0), std::string::npos) << name;
        if (name == "input" || name == "output" || kind == RunKind::Burn) continue;
        EXPECT_TRUE(ReadBytes(name) != kPlain) << name << " holds the plain data";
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
        if (run->error.empty()) {
          EXPECT_TRUE(ReadBytes("output") == result);
        }
      }

      // The window: unchanged by a failure before the set-up, else as the run left it.
      if (kind != RunKind::Burn && !run->error.empty() && !window.calls.empty()) {
        const Control own = Decrypting(kind) ? Control::Button9 : Control::Button6;
        EXPECT_TRUE(window.status == text::Encrypting || window.status == text::Decrypting ||
                    window.status == text::CleaningUp)
            << window.status;
        EXPECT_FALSE(window.enabled[own]);
        EXPECT_TRUE(window.enabled[Control::Button7]);
        run->runs.Stop();
        EXPECT_TRUE(window.enabled[own]);
      }

      // And the next run works.
      std::filesystem::remove_all(dir.Path() / "output");
      FaultRun next(kind);
      EXPECT_EQ(next.error, "");
      if (kind == RunKind::Burn) {
        EXPECT_FALSE(std::filesystem::exists("input"));
      } else {
        EXPECT_TRUE(ReadBytes(InPlace(kind) ? "input" : "output") == result);
        EXPECT_FALSE(std::filesystem::exists(WorkingFileName));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultMatrix, ::testing::ValuesIn(kScenarios), [](const auto& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
});

}  // namespace
}  // namespace kelvane
