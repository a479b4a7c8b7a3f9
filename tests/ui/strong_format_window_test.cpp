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
#include "forms/clipboard.h"
#include "forms/settings.h"
#include "platform/quoted_name.h"
#include "support/recover_files.h"
#include "ui/startup.h"
#include "ui/strong_format_batch.h"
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

// SSH keys as ssh-keygen makes them: one without a passphrase, one protected by "key words"
// (bcrypt, 16 rounds).
constexpr const char* kSshKey =
    "-----BEGIN OPENSSH PRIVATE KEY-----\n"
    "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
    "QyNTUxOQAAACDQbjTjJXRWhTT06H6fuQRkmGO5N6d7EVUN9VQQYMaFCwAAAJgpWD69KVg+\n"
    "vQAAAAtzc2gtZWQyNTUxOQAAACDQbjTjJXRWhTT06H6fuQRkmGO5N6d7EVUN9VQQYMaFCw\n"
    "AAAEACSIzK9tys99P63+woo2LeHX9+lFYMMMKCbkZQF/CH8NBuNOMldFaFNPTofp+5BGSY\n"
    "Y7k3p3sRVQ31VBBgxoULAAAAEWNvbGxlYWd1ZUBleGFtcGxlAQIDBA==\n"
    "-----END OPENSSH PRIVATE KEY-----\n";
constexpr const char* kSshPublicKey =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAINBuNOMldFaFNPTofp+5BGSYY7k3p3sRVQ31VBBgxoUL "
    "colleague@example";
constexpr const char* kGuardedSshKey =
    "-----BEGIN OPENSSH PRIVATE KEY-----\n"
    "b3BlbnNzaC1rZXktdjEAAAAACmFlczI1Ni1jdHIAAAAGYmNyeXB0AAAAGAAAABBQZSTNkO\n"
    "vyO4rBimN00lvLAAAAEAAAAAEAAAAzAAAAC3NzaC1lZDI1NTE5AAAAIETZ5DELkGqSNmSk\n"
    "8bWB9Q6QMtQC/xhBa1OCs2OKM94NAAAAkOeS/ZaS1tNxo7CGRJfgp7f5beQZ0ko7cwVz7N\n"
    "5le07rd1LRb/4PBkzLih3BRmVWyjv9kboBPlzeY5Asedi7JSfO32pBWfnVgtfBVLtPyEZQ\n"
    "RQcJmxd13qjfk7w2KH1cSFJT4Bo1WOZpNUxHCaw2eObuHHXirmKY9k5ySNp9tQssmfPBZL\n"
    "BYFaP9jGaL+uGdMQ==\n"
    "-----END OPENSSH PRIVATE KEY-----\n";
constexpr const char* kGuardedSshPublicKey =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIETZ5DELkGqSNmSk8bWB9Q6QMtQC/xhBa1OCs2OKM94N me@example";

class StrongFormatWindowTest : public WindowsTest {
 protected:
  StrongFormatWindowTest() {
    Form1->StrongFormat1->Click();
    forms::Application()->ProcessMessages();
  }
  bool RunEnds() {
    return WaitFor([] { return !StrongFormatForm->RunInProgress(); });
  }
  // The one box a run asks, for the passphrase of the protected key file `key`.
  static std::vector<std::pair<String, String>> KeyPrompt(const String& key) {
    return {{"Strong Format", "The passphrase of the key " + QuoteName(key) + ":"}};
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

// Several files from one Browse, sealed to an age key and an SSH key pasted in the box (a comment
// and a blank line among them), each to NAME.age beside it; opened again with the identity files,
// whose public keys the window shows, after it asked before replacing the plain files still there.
TEST_F(StrongFormatWindowTest, EncryptsFilesToPastedKeysAndDecryptsThemWithTheIdentityFiles) {
  const std::vector<std::uint8_t> first = TextBytes(70000);
  const std::vector<std::uint8_t> second = PatternBytes(1 << 17);
  WriteBytes(dir / "notes.txt", first);
  WriteBytes(dir / "photo.bin", second);
  const std::string mine = GenerateIdentity(dir / "mine.key", nullptr);
  WriteText(dir / "id_ed25519", kSshKey);

  AnswerFilesDialog({dir / "notes.txt", dir / "photo.bin"});
  Click(StrongFormatForm->InputBrowseButton);
  EXPECT_EQ(StrongFormatForm->InputEdit->Text(),
            "\"" + dir / "notes.txt" + "\" \"" + dir / "photo.bin" + "\"");
  EXPECT_EQ(StrongFormatForm->OutputEdit->Text(), "");
  EXPECT_FALSE(StrongFormatForm->OutputEdit->Enabled());
  EXPECT_FALSE(StrongFormatForm->OutputBrowseButton->Enabled());
  StrongFormatForm->RecipientsMemo->SetLines({"# the two of us", mine, "", kSshPublicKey});
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages,
            (std::vector<ShownMessage>{{forms::TMsgDlgType::mtInformation, "Information",
                                        String("notes.txt: ") + kelvane::text::Encrypted +
                                            "\nphoto.bin: " + kelvane::text::Encrypted}}));
  EXPECT_EQ(IsAgeFile(dir / "notes.txt.age"), std::optional<bool>(true));
  EXPECT_EQ(IsAgeFile(dir / "photo.bin.age"), std::optional<bool>(true));

  // Each key alone opens both files.
  const String sshPublic(kSshPublicKey);
  const std::pair<String, String> keys[] = {
      {dir / "mine.key", mine}, {dir / "id_ed25519", sshPublic.substr(0, sshPublic.rfind(' '))}};
  for (const auto& [identity, shown] : keys) {
    SCOPED_TRACE(identity);
    messages.clear();
    questions.clear();
    AnswerFilesDialog({dir / "notes.txt.age", dir / "photo.bin.age"});
    Click(StrongFormatForm->InputBrowseButton);
    AnswerFilesDialog({identity});
    Click(StrongFormatForm->IdentityBrowseButton);
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(StrongFormatForm->PublicKeyMemo->Lines(), std::vector<String>{shown});
    EXPECT_TRUE(StrongFormatForm->PublicKeyMemo->ReadOnly());
    WriteBytes(dir / "photo.bin", {1, 2, 3});
    AnswerQuestion(true);
    Click(StrongFormatForm->DecryptButton);
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(questions,
              (std::vector<std::pair<String, String>>{
                  {"Strong Format", "These files already exist:\n" + dir / "notes.txt" + "\n" +
                                        dir / "photo.bin" + "\nDo you want to replace them?"}}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, forms::TMsgDlgType::mtInformation) << messages[0].text;
    EXPECT_EQ(ReadBytes(dir / "notes.txt"), first);
    EXPECT_EQ(ReadBytes(dir / "photo.bin"), second);
  }
}

// A protected SSH key's passphrase is asked in a box, once for all the files of a run; a cancel
// opens none, and says which key it wanted.
TEST_F(StrongFormatWindowTest, AProtectedSshKeysPassphraseIsAskedOnceARun) {
  WriteText(dir / "id_guarded", kGuardedSshKey);
  for (const char* name : {"a.bin", "b.bin"}) WriteBytes(dir / name, PatternBytes(4000));
  AnswerFilesDialog({dir / "a.bin", dir / "b.bin"});
  Click(StrongFormatForm->InputBrowseButton);
  StrongFormatForm->RecipientsMemo->SetLines({kGuardedSshPublicKey});
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(RunEnds());
  for (const char* name : {"a.bin", "b.bin"}) std::filesystem::remove(dir / name);

  messages.clear();
  StrongFormatForm->OpenFiles({dir / "a.bin.age", dir / "b.bin.age"}, true);
  StrongFormatForm->IdentityEdit->SetText(dir / "id_guarded");
  AnswerSecret("key words");
  Click(StrongFormatForm->DecryptButton);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(secretPrompts, KeyPrompt(dir / "id_guarded"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, forms::TMsgDlgType::mtInformation) << messages[0].text;
  EXPECT_EQ(ReadBytes(dir / "a.bin"), PatternBytes(4000));
  EXPECT_EQ(ReadBytes(dir / "b.bin"), PatternBytes(4000));

  for (const char* name : {"a.bin", "b.bin"}) std::filesystem::remove(dir / name);
  messages.clear();
  secretPrompts.clear();
  AnswerSecret(std::nullopt);
  Click(StrongFormatForm->DecryptButton);
  ASSERT_TRUE(RunEnds());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, forms::TMsgDlgType::mtError);
  EXPECT_NE(messages[0].text.find(QuoteName(dir / "id_guarded")), String::npos) << messages[0].text;
  EXPECT_FALSE(std::filesystem::exists(dir / "a.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "b.bin"));
}

// A recipients file from its Browse, mixing an age key, an SSH key and a comment, seals to both.
TEST_F(StrongFormatWindowTest, ARecipientsFileFromItsBrowseSealsToEachKeyInIt) {
  const std::string mine = GenerateIdentity(dir / "mine.key", nullptr);
  WriteText(dir / "id_ed25519", kSshKey);
  WriteText(dir / "team.txt", "# the team\n" + mine + "\n\n" + kSshPublicKey + "\n");
  WriteBytes(dir / "plain.bin", PatternBytes(9000));
  Fill(dir / "plain.bin", dir / "plain.age", "", "", "");
  AnswerFileDialog(dir / "team.txt");
  Click(StrongFormatForm->RecipientsFileBrowseButton);
  EXPECT_EQ(StrongFormatForm->RecipientsFileEdit->Text(), dir / "team.txt");
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(RunEnds());
  for (const char* identity : {"mine.key", "id_ed25519"}) {
    SCOPED_TRACE(identity);
    std::filesystem::remove(dir / "plain.out");
    Fill(dir / "plain.age", dir / "plain.out", "", "", "", dir / identity);
    Click(StrongFormatForm->DecryptButton);
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(ReadBytes(dir / "plain.out"), PatternBytes(9000));
  }
  for (const ShownMessage& shown : messages) {
    EXPECT_EQ(shown.type, forms::TMsgDlgType::mtInformation) << shown.text;
  }
}

// A failure in a batch is listed by its file, and the files after it are still done; one box
// tells it all, an error box.
TEST_F(StrongFormatWindowTest, AFailureInABatchIsListedAndTheOtherFilesAreDone) {
  const std::string recipient = GenerateIdentity(dir / "me.key", nullptr);
  for (const char* name : {"one.bin", "three.bin"}) WriteBytes(dir / name, PatternBytes(5000));
  AnswerFilesDialog({dir / "one.bin", dir / "two.bin", dir / "three.bin"});
  Click(StrongFormatForm->InputBrowseButton);
  StrongFormatForm->RecipientsMemo->SetLines({recipient});
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(RunEnds());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, forms::TMsgDlgType::mtError);
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(messages[0].text, String("one.bin: ") + kelvane::text::Encrypted +
                                  "\nError: " + QuoteName(dir / "two.bin") +
                                  ": File not found.\nthree.bin: " + kelvane::text::Encrypted);
  EXPECT_TRUE(std::filesystem::exists(dir / "one.bin.age"));
  EXPECT_FALSE(std::filesystem::exists(dir / "two.bin.age"));
  EXPECT_TRUE(std::filesystem::exists(dir / "three.bin.age"));
  EXPECT_EQ(StrongFormatForm->StatusBar->SimpleText(), kelvane::text::Done);
}

// A wrong passphrase names the file, in the window's one caption for errors, and leaves no
// status line telling of a key being derived.
TEST_F(StrongFormatWindowTest, AWrongPassphraseNamesTheFileAndClearsTheStatusLine) {
  WriteBytes(dir / "plain.bin", PatternBytes(1000));
  Fill(dir / "plain.bin", dir / "sealed.age", "", "right words", "right words");
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(RunEnds());
  messages.clear();
  Fill(dir / "sealed.age", dir / "opened.bin", "", "wrong words", "");
  Click(StrongFormatForm->DecryptButton);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{
                          {forms::TMsgDlgType::mtError, "Error",
                           "Error: " + QuoteName(dir / "sealed.age") + ": wrong passphrase."}}));
  EXPECT_EQ(StrongFormatForm->StatusBar->SimpleText(), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "opened.bin"));
}

// The box refuses a line that is no public key by its number, before anything runs.
TEST_F(StrongFormatWindowTest, ABadPublicKeyIsRefusedNamingItsLine) {
  WriteBytes(dir / "plain.bin", PatternBytes(1000));
  std::string identity;
  const std::string recipient = GenerateIdentity("", &identity);
  Fill(dir / "plain.bin", dir / "sealed.age", "", "", "");
  StrongFormatForm->RecipientsMemo->SetLines({"# keys", recipient, "age1thisisnokey"});
  Click(StrongFormatForm->EncryptButton);
  EXPECT_FALSE(StrongFormatForm->RunInProgress());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{
                          {forms::TMsgDlgType::mtError, "Error",
                           "Error: In the public keys, line 3 is no age recipient (age1...) or SSH "
                           "public key (ssh-ed25519, ssh-rsa)"}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "sealed.age"));
}

// New Key Pair saves an identity where the person chooses and shows its public key; Copy puts
// that on the clipboard. A protected one asks for its passphrase twice, and is asked for it when
// it opens a file.
TEST_F(StrongFormatWindowTest, NewKeyPairShowsItsPublicKeyAndCopyPutsItOnTheClipboard) {
  AnswerFileDialog(dir / "me.key");
  AnswerSecret("");
  Click(StrongFormatForm->NewKeyPairButton);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, std::vector<ShownMessage>{});
  const std::vector<String> shown = StrongFormatForm->PublicKeyMemo->Lines();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].starts_with("age1")) << shown[0];
  EXPECT_EQ(PublicKeysOfIdentityFile(dir / "me.key"), shown);
  EXPECT_EQ(StrongFormatForm->IdentityEdit->Text(), dir / "me.key");
  Click(StrongFormatForm->CopyButton);
  EXPECT_EQ(forms::ClipboardText(), shown[0]);

  // A name that exists is not replaced: it may be the only key to files kept elsewhere. It is
  // refused before any passphrase is asked.
  const std::vector<std::uint8_t> before = ReadBytes(dir / "me.key");
  AnswerFileDialog(dir / "me.key");
  Click(StrongFormatForm->NewKeyPairButton);
  ASSERT_TRUE(RunEnds());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(ReadBytes(dir / "me.key"), before);

  messages.clear();
  AnswerFileDialog(dir / "guarded.key");
  AnswerSecret("key words");
  AnswerSecret("key wordz");
  Click(StrongFormatForm->NewKeyPairButton);
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{forms::TMsgDlgType::mtError, "Error",
                                                  kelvane::text::PassphrasesDiffer}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "guarded.key"));

  messages.clear();
  AnswerFileDialog(dir / "guarded.key");
  AnswerSecret("key words");
  AnswerSecret("key words");
  Click(StrongFormatForm->NewKeyPairButton);
  // Its scrypt runs aside: the window answers meanwhile, and takes no second job.
  EXPECT_FALSE(StrongFormatForm->NewKeyPairButton->Enabled());
  ASSERT_TRUE(RunEnds());
  EXPECT_TRUE(StrongFormatForm->NewKeyPairButton->Enabled());
  const std::vector<String> guarded = StrongFormatForm->PublicKeyMemo->Lines();
  ASSERT_EQ(guarded.size(), 1u);
  EXPECT_NE(guarded, shown);
  EXPECT_EQ(secretPrompts.size(), 5u);

  WriteBytes(dir / "plain.bin", PatternBytes(3000));
  Fill(dir / "plain.bin", dir / "sealed.age", "", "", "");
  StrongFormatForm->RecipientsMemo->SetLines(guarded);
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(RunEnds());
  messages.clear();
  secretPrompts.clear();
  Fill(dir / "sealed.age", dir / "opened.bin", "", "", "", dir / "guarded.key");
  AnswerSecret("key words");
  Click(StrongFormatForm->DecryptButton);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(secretPrompts, KeyPrompt(dir / "guarded.key"));
  EXPECT_EQ(ReadBytes(dir / "opened.bin"), PatternBytes(3000));
}

// One path in the input box, quoted as Explorer's "Copy as path" gives it, is the file it names.
TEST_F(StrongFormatWindowTest, AQuotedPathInTheInputBoxIsTheFileItNames) {
  WriteBytes(dir / "a b.bin", PatternBytes(100));
  Fill("\"" + dir / "a b.bin" + "\"", dir / "a b.bin.age", "", "a long passphrase",
       "a long passphrase");
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{forms::TMsgDlgType::mtInformation, "Information",
                                                  kelvane::text::Encrypted}}));
  EXPECT_EQ(IsAgeFile(dir / "a b.bin.age"), std::optional<bool>(true));
}

// Armor, the recipients file and the identity files come back at the next start; no passphrase
// does, and closing the window empties the passphrase boxes.
TEST_F(StrongFormatWindowTest, SettingsSurviveARestartAndNoPassphraseIsKept) {
  // A start that changes nothing keeps nothing.
  DestroyForms();
  CreateForms(*forms::Application());
  Form1->StrongFormat1->Click();
  for (const char* key :
       {"StrongFormat/Armor", "StrongFormat/RecipientsFile", "StrongFormat/IdentityFiles"}) {
    EXPECT_FALSE(forms::TSettings(kSettingsApplication).ReadString(key).has_value()) << key;
  }
  ASSERT_FALSE(StrongFormatForm->ArmorCheckBox->Checked());
  StrongFormatForm->ArmorCheckBox->Click();
  StrongFormatForm->RecipientsFileEdit->SetText(dir / "team.txt");
  StrongFormatForm->IdentityEdit->SetText(dir / "me.key");
  Fill("", "", "legacy", "a long passphrase", "a long passphrase", dir / "me.key");
  StrongFormatForm->Close();
  for (forms::TEdit* box : {StrongFormatForm->LegacyPasswordEdit, StrongFormatForm->PassphraseEdit,
                            StrongFormatForm->VerifyPassphraseEdit}) {
    EXPECT_EQ(box->Text(), "") << box->Name();
  }
  Fill("", "", "legacy", "a long passphrase", "a long passphrase", dir / "me.key");

  DestroyForms();
  CreateForms(*forms::Application());
  Form1->StrongFormat1->Click();
  EXPECT_TRUE(StrongFormatForm->ArmorCheckBox->Checked());
  EXPECT_EQ(StrongFormatForm->RecipientsFileEdit->Text(), dir / "team.txt");
  EXPECT_EQ(StrongFormatForm->IdentityEdit->Text(), dir / "me.key");
  EXPECT_EQ(StrongFormatForm->PassphraseEdit->Text(), "");
  const forms::TSettings settings(kSettingsApplication);
  for (const char* key :
       {"StrongFormat/Armor", "StrongFormat/RecipientsFile", "StrongFormat/IdentityFiles"}) {
    const std::optional<String> value = settings.ReadString(key);
    ASSERT_TRUE(value.has_value()) << key;
    EXPECT_EQ(value->find("passphrase"), String::npos) << key;
  }

  // An armored age file is text.
  StrongFormatForm->RecipientsFileEdit->SetText("");
  WriteBytes(dir / "plain.bin", PatternBytes(100));
  Fill(dir / "plain.bin", dir / "plain.age", "", "words", "words");
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(RunEnds());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, forms::TMsgDlgType::mtInformation) << messages[0].text;
  const std::vector<std::uint8_t> armored = ReadBytes(dir / "plain.age");
  EXPECT_EQ(String(armored.begin(), armored.begin() + 11), "-----BEGIN ");
}

// The Output Browse is a save dialog that asks before it takes a file that exists, and a run
// asks before it replaces one; "No" writes nothing.
TEST_F(StrongFormatWindowTest, TheWindowAsksBeforeAnOutputIsReplaced) {
  WriteBytes(dir / "plain.bin", PatternBytes(1000));
  WriteBytes(dir / "kept.age", {7, 7, 7});
  AnswerFileDialog(dir / "kept.age");
  AnswerQuestion(false);
  AnswerFileDialog(dir / "new.age");
  Click(StrongFormatForm->OutputBrowseButton);
  EXPECT_EQ(StrongFormatForm->OutputEdit->Text(), dir / "new.age");
  EXPECT_EQ(questions,
            (std::vector<std::pair<String, String>>{
                {"Output File", "kept.age already exists.\nDo you want to replace it?"}}));

  questions.clear();
  Fill(dir / "plain.bin", dir / "kept.age", "", "words", "words");
  AnswerQuestion(false);
  Click(StrongFormatForm->EncryptButton);
  EXPECT_FALSE(StrongFormatForm->RunInProgress());
  EXPECT_EQ(ReadBytes(dir / "kept.age"), (std::vector<std::uint8_t>{7, 7, 7}));
  EXPECT_EQ(questions, (std::vector<std::pair<String, String>>{
                           {"Strong Format", QuoteName(dir / "kept.age") +
                                                 " already exists.\nDo you want to replace it?"}}));
  AnswerQuestion(true);
  Click(StrongFormatForm->EncryptButton);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(IsAgeFile(dir / "kept.age"), std::optional<bool>(true));
}

// What a start with files or a drop gives: the files in the input, the output proposed, the
// focus in the passphrase box, nothing run; and what typing in the input gives.
TEST_F(StrongFormatWindowTest, OpenFilesFillsTheInputAndProposesTheOutput) {
  StrongFormatForm->PassphraseEdit->SetText("for another file");
  StrongFormatForm->OpenFiles({dir / "report.pdf.age"}, true);
  EXPECT_EQ(StrongFormatForm->PassphraseEdit->Text(), "");
  EXPECT_EQ(StrongFormatForm->InputEdit->Text(), dir / "report.pdf.age");
  EXPECT_EQ(StrongFormatForm->OutputEdit->Text(), dir / "report.pdf");
  EXPECT_EQ(StrongFormatForm->ActiveControl(), StrongFormatForm->PassphraseEdit);
  StrongFormatForm->OpenFiles({dir / "report.pdf"}, false);
  EXPECT_EQ(StrongFormatForm->OutputEdit->Text(), dir / "report.pdf.age");
  StrongFormatForm->OpenFiles({dir / "a.age", dir / "b.age"}, true);
  EXPECT_EQ(StrongFormatForm->InputEdit->Text(),
            "\"" + dir / "a.age" + "\" \"" + dir / "b.age" + "\"");
  // Files that come one start after another for the same job join them (each start of a file
  // chosen in Explorer is one), once each.
  StrongFormatForm->OpenFiles({dir / "c.age"}, true);
  StrongFormatForm->OpenFiles({dir / "b.age"}, true);
  EXPECT_EQ(StrongFormatForm->InputEdit->Text(),
            "\"" + dir / "a.age" + "\" \"" + dir / "b.age" + "\" \"" + dir / "c.age" + "\"");
  EXPECT_FALSE(StrongFormatForm->OutputEdit->Enabled());
  EXPECT_FALSE(StrongFormatForm->RunInProgress());
  EXPECT_EQ(messages, std::vector<ShownMessage>{});

  // Typed, the input takes the output along until the output is typed too.
  StrongFormatForm->InputEdit->SetText("");
  EXPECT_TRUE(StrongFormatForm->OutputEdit->Enabled());
  Type(StrongFormatForm->InputEdit, "a.age");
  EXPECT_EQ(StrongFormatForm->OutputEdit->Text(), "a");
  StrongFormatForm->OutputEdit->SetText("mine.bin");
  Type(StrongFormatForm->InputEdit, "x");
  EXPECT_EQ(StrongFormatForm->OutputEdit->Text(), "mine.bin");
}

TEST(StrongFormatFiles, TheFileBoxHoldsOneFileOrSeveralInQuotes) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"   ", {}},
      {"C:\\a b\\one file.txt", {"C:\\a b\\one file.txt"}},
      {"\"/x/a b.txt\" \"/x/c.txt\"", {"/x/a b.txt", "/x/c.txt"}},
      {" \"/x/a.txt\"  \"\" \"/x/open", {"/x/a.txt", "/x/open"}},
  };
  for (const auto& [text, files] : cases) {
    EXPECT_EQ(FilesInBox(text), files) << text;
    if (files.size() > 1) {
      EXPECT_EQ(FilesInBox(FilesBoxText(files)), files) << text;
    }
  }
  EXPECT_EQ(FilesBoxText({"/x/a b.txt"}), "/x/a b.txt");
  const std::tuple<std::string, bool, std::string> proposals[] = {
      {"/x/a.txt", false, "/x/a.txt.age"},
      {"/x/a.txt.age", true, "/x/a.txt"},
      {"/x/a.txt", true, ""},
      {".age", true, ""},
      {"C:\\x\\B.AGE", true, "C:\\x\\B"},
      {"/x/.age", true, ""},
      {"", false, ""},
  };
  for (const auto& [input, decrypt, output] : proposals) {
    EXPECT_EQ(ProposedOutput(input, decrypt), output) << input;
  }
}

// What a run over several files tells: its files' texts, one bar that only moves on, one box at
// the end with a line for each file (an error box when one failed, the others still run), one end.
class RecordingObserver : public RunObserver {
 public:
  void StatusText(std::string_view text) override { events.push_back("status " + String(text)); }
  void Phase(RunPhase phase) override {
    events.push_back("phase " + std::to_string(static_cast<int>(phase)));
  }
  void Progress(std::uint64_t done, std::uint64_t total) override {
    if (!shares.empty() && shares.back() > ShareDone(done, total, 1000)) events.push_back("back");
    shares.push_back(ShareDone(done, total, 1000));
  }
  void Message(MessageType type, std::string_view text) override {
    events.push_back((type == MessageType::Error ? "error " : "box ") + String(text));
  }
  std::vector<String> events;
  std::vector<int> shares;
};

TEST(StrongFormatFiles, ABatchMovesOneBarAndEndsInOneBox) {
  RunState state;
  RecordingObserver observer;
  std::vector<String> ran;
  const auto run = [&](RunObserver& each, const BatchFile& file) {
    ran.push_back(file.input);
    each.Phase(RunPhase::Encrypting);
    for (int done = 0; done <= 4; ++done) each.Progress(done, 4);
    if (file.input == "/x/bad.bin") throw std::runtime_error("File not found");
    each.Message(MessageType::Information, "done");
    each.StatusText("Done");
    each.Phase(RunPhase::CipherEnded);
    return RunOutcome::Completed;
  };
  const std::vector<BatchFile> files = {
      {"/x/a.bin", "/x/a.bin.age"}, {"/x/bad.bin", "/x/bad.bin.age"}, {"/x/c.bin", "/x/c.bin.age"}};
  EXPECT_EQ(RunFiles(observer, state, files, run), RunOutcome::Failed);
  EXPECT_EQ(ran, (std::vector<String>{"/x/a.bin", "/x/bad.bin", "/x/c.bin"}));
  const String encrypting = "phase " + std::to_string(static_cast<int>(RunPhase::Encrypting));
  const String ended = "phase " + std::to_string(static_cast<int>(RunPhase::CipherEnded));
  EXPECT_EQ(
      observer.events,
      (std::vector<String>{
          encrypting, "status Done", encrypting, "status ", encrypting, "status Done",
          "error a.bin: done\nError: " + QuoteName("/x/bad.bin") + ": File not found.\nc.bin: done",
          ended}));
  ASSERT_FALSE(observer.shares.empty());
  EXPECT_EQ(observer.shares.front(), 0);
  EXPECT_EQ(observer.shares.back(), 1000);

  // A stop asked for during a file ends the batch there, with no box.
  RecordingObserver stopped;
  ran.clear();
  EXPECT_EQ(RunFiles(stopped, state, files,
                     [&](RunObserver& each, const BatchFile& file) {
                       ran.push_back(file.input);
                       state.StopRequested = 1;
                       each.Message(MessageType::Information, "done");
                       return RunOutcome::Completed;
                     }),
            RunOutcome::Stopped);
  EXPECT_EQ(ran, std::vector<String>{"/x/a.bin"});
  EXPECT_EQ(stopped.events, (std::vector<String>{"status ", ended}));
}

}  // namespace
}  // namespace kelvane::testing
