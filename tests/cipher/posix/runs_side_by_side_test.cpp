// Runs of two windows at once: a burn, or a move that burns, beside a legacy encrypt must leave
// the encrypt's bytes as they would be alone.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "age/age_runs.h"
#include "burn/burner.h"
#include "cipher/cipher_runs.h"
#include "support/reference_cipher.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// Waits until `ready` holds; false after a minute, so a fault fails the test rather than hangs it.
bool WaitUntil(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Counts the burn rounds that have begun, holding the first until `open`; lets a test act at each
// progress report.
class Observer : public RunObserver {
 public:
  std::atomic<int> burnRounds = 0;
  std::atomic<bool> open = false;
  std::function<void()> onProgress;

  void StatusText(std::string_view) override {}
  void Phase(RunPhase phase) override {
    if (phase != RunPhase::Burning) return;
    ++burnRounds;
    EXPECT_TRUE(WaitUntil([this] { return open.load(); }));
  }
  void Progress(std::uint64_t, std::uint64_t) override {
    if (onProgress) onProgress();
  }
  void Message(MessageType, std::string_view) override {}
};

Bytes TextBytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i * 7 % 26);
  return bytes;
}

// The other run's burn waits at its first round for the encrypt, which then stops between two
// blocks of its first pass until the burn has drawn a whole round from its generator: with one
// generator for both, the rest of the pass would go on from the burn's state.
void EncryptBeside(const std::function<void(Observer&)>& other, Observer& otherObserver) {
  const Bytes plain = testing::PatternBytes((1 << 20) + (64 << 10));
  WriteBytes("plain", plain);
  testing::ReferenceEncrypt(1252, "abcdefg", "plain", "expected");

  std::thread side([&] { other(otherObserver); });
  Observer encryptObserver;
  bool waited = false;
  encryptObserver.onProgress = [&] {
    if (waited) return;
    waited = true;
    otherObserver.open = true;
    // Two rounds begun: the first round's block is drawn.
    EXPECT_TRUE(WaitUntil([&] { return otherObserver.burnRounds >= 2; }));
  };
  RunState state;
  CipherRequest request;
  request.input = "plain";
  request.output = "sealed";
  request.password = request.passwordAgain = "abcdefg";
  request.codePage = 1252;
  EXPECT_EQ(CipherRuns(encryptObserver, state).Run(request), RunOutcome::Completed);
  side.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(ReadBytes("sealed"), ReadBytes("expected"));
}

TEST(RunsSideBySide, ABurnLeavesAnEncryptsKeystreamAlone) {
  testing::TempDir dir;
  WriteBytes("doomed", testing::PatternBytes(1000, 1));
  Observer burnObserver;
  EncryptBeside(
      [](Observer& observer) {
        EXPECT_EQ(BurnRuns(observer).Run({"doomed", "5"}), RunOutcome::Completed);
      },
      burnObserver);
  EXPECT_FALSE(std::filesystem::exists("doomed"));
}

TEST(RunsSideBySide, AMoveThatBurnsLeavesAnEncryptsKeystreamAlone) {
  testing::TempDir dir;
  WriteBytes("notes.txt", TextBytes(5000));
  testing::ReferenceEncrypt(1252, "right1", "notes.txt", "notes.enc");
  Observer moveObserver;
  EncryptBeside(
      [](Observer& observer) {
        RunState state;
        MigrateRequest request;
        request.input = "notes.enc";
        request.output = "notes.age";
        request.legacyPassword = "right1";
        request.codePage = 1252;
        request.sealing.passphrase = request.sealing.passphraseAgain = "new passphrase";
        request.sealing.workFactor = 10;
        request.burn = true;
        request.burnRounds = "5";
        EXPECT_EQ(AgeRuns(observer, state).Migrate(request), RunOutcome::Completed);
      },
      moveObserver);
  EXPECT_FALSE(std::filesystem::exists("notes.enc"));
  EXPECT_TRUE(std::filesystem::exists("notes.age"));
}

}  // namespace
}  // namespace kelvane
