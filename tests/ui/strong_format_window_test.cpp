// The Strong Format window: opened from the Tools menu, it moves a legacy file to age, encrypts
// and decrypts age files on a thread of its own, stops on Stop and on closing, and refuses what
// the runs refuse.

#include "ui/strong_format_window.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "age/age_runs.h"
#include "burn/burner.h"
#include "support/recover_files.h"
#include "ui_fixture.h"

namespace kelvane::testing {
namespace {

// Plain text: what a legacy file that decrypts right gives, unlike random bytes.
std::vector<std::uint8_t> TextBytes(std::size_t size) {
  const std::string line = "Minutes of the meeting, item 4: the budget stands as agreed.\n";
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(line[i % line.size()]);
  return bytes;
}

class StrongFormatWindowTest : public WindowsTest {
 protected:
  StrongFormatWindowTest() {
    Form1->StrongFormat1->Click();
    forms::Application()->ProcessMessages();
  }
  bool RunEnds() {
    return WaitFor([] { return !StrongFormatForm->RunInProgress(); });
  }
  // Fills the boxes a job reads; the others are emptied.
  void Fill(const String& input, const String& output, const String& legacy,
            const String& passphrase, const String& again, const String& identity = "") {
    StrongFormatForm->InputEdit->SetText(input);
    StrongFormatForm->OutputEdit->SetText(output);
    StrongFormatForm->LegacyPasswordEdit->SetText(legacy);
    StrongFormatForm->PassphraseEdit->SetText(passphrase);
    StrongFormatForm->VerifyPassphraseEdit->SetText(again);
    StrongFormatForm->IdentityEdit->SetText(identity);
  }
};

TEST_F(StrongFormatWindowTest, MovesALegacyFileToAgeBurnsItAndTheAgeFileRoundTrips) {
  ASSERT_TRUE(StrongFormatForm->Showing());
  const std::vector<std::uint8_t> plain = TextBytes(100000);
  WriteBytes(dir / "old.enc", EncryptedWith(plain, "abc"));
  Fill(dir / "old.enc", dir / "new.age", "abc", "a long passphrase", "a long passphrase");
  StrongFormatForm->CodePageEdit->SetText("1252");
  ASSERT_FALSE(StrongFormatForm->BurnCheckBox->Checked());
  StrongFormatForm->BurnCheckBox->Click();
  EXPECT_TRUE(StrongFormatForm->BurnCheckBox->Checked());
  // A move that burns asks once, and tells once what it did.
  AnswerQuestion(true);
  Click(StrongFormatForm->MoveButton);
  ASSERT_TRUE(RunEnds());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], (std::pair<String, String>{"Strong Format",
                                                     "The legacy file is burned once it is "
                                                     "moved.\nDo you want to go on?"}));
  EXPECT_EQ(messages,
            (std::vector<ShownMessage>{{forms::TMsgDlgType::mtInformation, "Information",
                                        String(text::Migrated) + "\n" + kelvane::text::Burned}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "old.enc"));
  EXPECT_EQ(IsAgeFile(dir / "new.age"), std::optional<bool>(true));

  // Decrypted with the new passphrase, and encrypted again and back: the same bytes.
  messages.clear();
  Fill(dir / "new.age", dir / "opened.bin", "", "a long passphrase", "");
  Click(StrongFormatForm->DecryptButton);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(ReadBytes(dir / "opened.bin"), plain);
  Fill(dir / "opened.bin", dir / "again.age", "", "other words", "other words");
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(RunEnds());
  Fill(dir / "again.age", dir / "again.bin", "", "other words", "");
  Click(StrongFormatForm->DecryptButton);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(ReadBytes(dir / "again.bin"), plain);
  for (const ShownMessage& shown : messages) {
    EXPECT_EQ(shown.type, forms::TMsgDlgType::mtInformation) << shown.text;
  }
}

TEST_F(StrongFormatWindowTest, AWrongLegacyPasswordMovesNothingAndBurnsNothing) {
  const std::vector<std::uint8_t> plain = TextBytes(100000);
  WriteBytes(dir / "old.enc", EncryptedWith(plain, "abc"));
  Fill(dir / "old.enc", dir / "new.age", "abd", "a long passphrase", "a long passphrase");
  StrongFormatForm->CodePageEdit->SetText("1252");
  StrongFormatForm->BurnCheckBox->Click();
  ASSERT_TRUE(StrongFormatForm->BurnCheckBox->Checked());
  AnswerQuestion(true);
  Click(StrongFormatForm->MoveButton);
  ASSERT_TRUE(RunEnds());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, forms::TMsgDlgType::mtError);
  EXPECT_EQ(messages[0].text, text::LegacyLooksRandom);
  EXPECT_EQ(ReadBytes(dir / "old.enc"), EncryptedWith(plain, "abc"));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.age"));
}

// Too small for the randomness test, the file is moved, but its password cannot be told wrong:
// the legacy file is kept, and the box says why.
TEST_F(StrongFormatWindowTest, ASmallFileMovedWithAWrongPasswordIsKept) {
  std::vector<std::uint8_t> plain = TextBytes(750);
  WriteBytes(dir / "old.enc", EncryptedWith(plain, "right1"));
  Fill(dir / "old.enc", dir / "new.age", "wrnog1", "a long passphrase", "a long passphrase");
  StrongFormatForm->CodePageEdit->SetText("1252");
  StrongFormatForm->BurnCheckBox->Click();
  ASSERT_TRUE(StrongFormatForm->BurnCheckBox->Checked());
  AnswerQuestion(true);
  Click(StrongFormatForm->MoveButton);
  ASSERT_TRUE(RunEnds());
  // One box tells both: moved, and kept.
  EXPECT_EQ(
      messages,
      (std::vector<ShownMessage>{{forms::TMsgDlgType::mtError, "Error",
                                  String(text::Migrated) + "\n" + text::LegacyKeptUnchecked}}));
  EXPECT_EQ(ReadBytes(dir / "old.enc"), EncryptedWith(plain, "right1"));
  EXPECT_TRUE(std::filesystem::exists(dir / "new.age"));
}

TEST_F(StrongFormatWindowTest, RefusesEmptyBoxesAndPassphrasesThatDiffer) {
  WriteBytes(dir / "plain.bin", PatternBytes(1000));
  WriteBytes(dir / "old.enc", EncryptedWith(PatternBytes(1000), "abc"));
  const String plain = dir / "plain.bin";
  const String old = dir / "old.enc";
  const String out = dir / "out.age";
  struct Case {
    forms::TButton* job;
    String input, output, legacy, passphrase, again, codePage;
    String shown;
  };
  const std::vector<Case> cases = {
      {StrongFormatForm->EncryptButton, "", out, "", "words", "words", "1252",
       kelvane::text::NoFiles},
      {StrongFormatForm->EncryptButton, plain, out, "", "", "", "1252", text::NoPassphrase},
      {StrongFormatForm->EncryptButton, plain, out, "", "words", "sword", "1252",
       text::PassphrasesDiffer},
      {StrongFormatForm->MoveButton, old, out, "abc", "words", "sword", "1252",
       text::PassphrasesDiffer},
      {StrongFormatForm->MoveButton, old, out, "", "words", "words", "1252", text::NoPassword},
      {StrongFormatForm->MoveButton, old, "", "abc", "words", "words", "1252",
       kelvane::text::NoFiles},
      {StrongFormatForm->MoveButton, old, out, "abc", "words", "words", "12",
       "Error: The code page is a Windows ANSI code page, such as 1252"},
      {StrongFormatForm->DecryptButton, plain, out, "", "", "", "1252", text::NoIdentity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " > " + c.output + " " + c.shown);
    messages.clear();
    Fill(c.input, c.output, c.legacy, c.passphrase, c.again);
    StrongFormatForm->CodePageEdit->SetText(c.codePage);
    Click(c.job);
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(messages,
              (std::vector<ShownMessage>{{forms::TMsgDlgType::mtError, "Error", c.shown}}));
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(std::filesystem::exists(old));
  }
}

TEST_F(StrongFormatWindowTest, StopEndsARunAndClosingStopsItBeforeTheWindowGoes) {
  WriteBytes(dir / "big.bin", PatternBytes(64 << 20));
  Fill(dir / "big.bin", dir / "big.age", "", "words", "words");

  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(WaitFor([] { return StrongFormatForm->StopButton->Enabled(); }));
  EXPECT_TRUE(StrongFormatForm->InputEdit->ReadOnly());
  EXPECT_FALSE(StrongFormatForm->EncryptButton->Enabled());
  Click(StrongFormatForm->StopButton);
  ASSERT_TRUE(RunEnds());
  EXPECT_FALSE(std::filesystem::exists(dir / "big.age"));
  EXPECT_TRUE(StrongFormatForm->EncryptButton->Enabled());
  EXPECT_FALSE(StrongFormatForm->StopButton->Enabled());
  EXPECT_FALSE(StrongFormatForm->InputEdit->ReadOnly());
  // The passphrases went with the run.
  EXPECT_EQ(StrongFormatForm->PassphraseEdit->Text(), "");
  EXPECT_EQ(StrongFormatForm->VerifyPassphraseEdit->Text(), "");

  Fill(dir / "big.bin", dir / "big.age", "", "words", "words");
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(WaitFor([] { return StrongFormatForm->StopButton->Enabled(); }));
  StrongFormatForm->Close();
  EXPECT_TRUE(StrongFormatForm->Showing());  // until the run has stopped
  ASSERT_TRUE(RunEnds());
  EXPECT_TRUE(WaitFor([] { return !StrongFormatForm->Showing(); }));
  EXPECT_FALSE(std::filesystem::exists(dir / "big.age"));
  EXPECT_EQ(messages, std::vector<ShownMessage>{});
}

// Both windows at once: an encrypt in the main window while this window's move burns the legacy
// file gives the bytes it gives alone. The encrypt's first write waits for two rounds of the burn,
// which waits for it: drawn from one generator, those rounds would move the pass's keystream.
TEST_F(StrongFormatWindowTest, AnEncryptBesideAMoveThatBurnsKeepsItsKeystream) {
  WriteBytes(dir / "old.enc", EncryptedWith(TextBytes(1 << 20), "abc"));
  const std::vector<std::uint8_t> plain = PatternBytes(1 << 20);
  WriteBytes(dir / "plain.bin", plain);
  std::atomic<int> burnRounds = 0;
  std::atomic<bool> encryptPaused = false;
  const auto waitUntil = [](const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ready() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  };
  const auto named = [](const std::string& path, const std::string& name) {
    return std::filesystem::path(path).filename() == name;
  };
  ScopedFaults faults([&](FileCall& call) {
    if (call.op == FileOp::Sync && named(call.path, "old.enc")) {
      ++burnRounds;
      waitUntil([&] { return encryptPaused.load(); });
    } else if (call.op == FileOp::Write && named(call.path, "sealed.bin") &&
               !encryptPaused.exchange(true)) {
      const int seen = burnRounds;
      waitUntil([&] { return burnRounds >= seen + 2; });
    }
    return 0;
  });

  Fill(dir / "old.enc", dir / "new.age", "abc", "a long passphrase", "a long passphrase");
  StrongFormatForm->CodePageEdit->SetText("1252");
  StrongFormatForm->BurnCheckBox->Click();
  AnswerQuestion(true);
  Click(StrongFormatForm->MoveButton);
  ASSERT_TRUE(
      WaitFor([] { return StrongFormatForm->StatusBar->SimpleText() == kelvane::text::Burning; }));
  ChooseFilesAndPassword(Form1->Button1, "plain.bin", "sealed.bin", "abcdefg");
  Click(Form1->Button6);
  ASSERT_TRUE(RunEnds());
  ASSERT_TRUE(WaitFor([] { return !StrongFormatForm->RunInProgress(); }));
  EXPECT_TRUE(encryptPaused);
  EXPECT_GE(burnRounds, 3);
  EXPECT_EQ(ReadBytes(dir / "sealed.bin"), EncryptedWith(plain, "abcdefg"));
  EXPECT_FALSE(std::filesystem::exists(dir / "old.enc"));
  for (const ShownMessage& shown : messages) {
    EXPECT_EQ(shown.type, forms::TMsgDlgType::mtInformation) << shown.text;
  }
}

}  // namespace
}  // namespace kelvane::testing
