// Keys beyond the X25519 ones: recipients as text, protected identity files, SSH keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "age/age_error.h"
#include "age/armor.h"
#include "age/recipients.h"
#include "age_runs_fixture.h"

namespace kelvane {
namespace {

using AgeKeysTest = AgeRunsTest;

// The text of the AgeError `run` throws, checked to name `path`; nothing when it throws none.
template <class Run>
std::string ErrorOf(Run run, const std::string& path) {
  // Only AgeError is caught. Any other exception leaves this function and fails the test that
  // called it.
  try {
    run();
  } catch (const age::AgeError& error) {
    EXPECT_EQ(error.Path(), path) << error.what();
    return error.what();
  }
  // Matches no message the tests expect, so a call that throws nothing fails in the caller's
  // comparison.
  return "(no error)";
}

TEST(RecipientLines, SkipBlankAndCommentLinesAndNameABadLineByItsNumber) {
  std::string identity;
  // An empty path hands the identity back as text. The second call overwrites it, as only the
  // recipients matter here.
  const std::string first = GenerateIdentity("", &identity);
  const std::string second = GenerateIdentity("", &identity);
  // The first recipient ends in CRLF and the second has no line break at all; both must be read
  // whole.
  const auto parsed = age::ParseRecipientLines("# team\n\n" + first + "\r\n" + second, "team.txt");
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(age::EncodeRecipient(parsed[0].x25519), first);
  EXPECT_EQ(age::EncodeRecipient(parsed[1].x25519), second);
  // Text with no recipient in it gives an empty list and not an error.
  EXPECT_TRUE(age::ParseRecipientLines("# nobody\n\n", "none.txt").empty());

  EXPECT_EQ(ErrorOf([&] { age::ParseRecipientLines(first + "\n# x\n age1bad\n", "team.txt"); },
                    "team.txt"),
            "line 3 is no age recipient (age1...) or SSH public key (ssh-ed25519, ssh-rsa)");
}

TEST_F(AgeKeysTest, AProtectedIdentityFileOpensWithItsPassphraseAskedOnce) {
  const std::string recipient = GenerateIdentity("me.age", nullptr, "key pw", kQuickWorkFactor);
  const Bytes file = ReadBytes("me.age");
  EXPECT_TRUE(std::string(file.begin(), file.end()).starts_with(age::ArmorBegin));
  // The refusal must also leave the old file alone: the later decrypt with "key pw" would fail had
  // it been replaced.
  EXPECT_EQ(
      ErrorOf([] { GenerateIdentity("me.age", nullptr, "other", kQuickWorkFactor); }, "me.age"),
      "the file exists; a new identity replaces no file");

  WriteBytes("plain", PatternBytes(3000));
  AgeSealing sealing;
  sealing.recipients = {recipient};
  ASSERT_EQ(runs.Encrypt({"plain", "sealed.age", sealing}), RunOutcome::Completed);

  std::vector<std::string> asked;
  // Builds a callback that notes each file it is asked about. `given` is captured by value because
  // the callback outlives this call, `asked` by reference so that the test sees the notes.
  const auto answer = [&](std::optional<std::string> given) {
    return [&asked, given](const std::string& name) {
      asked.push_back(name);
      return given;
    };
  };
  const auto decrypt = [&](age::AskKeyPassphrase ask) {
    // The request's own passphrase stays empty; the one for the identity file comes only through
    // the callback.
    AgeDecryptRequest request{"sealed.age", "out", "", {"me.age"}};
    request.askKeyPassphrase = std::move(ask);
    return runs.Decrypt(request);
  };
  struct Refusal {
    std::optional<std::string> given;
    bool asks;
    std::string error;
  };
  // A wrong answer, no answer and no callback at all are three different errors. In the third row
  // `given` is never used.
  for (const Refusal& c : {Refusal{"wrong", true, "wrong passphrase for the identity file"},
                           Refusal{std::nullopt, true, "no passphrase given for the identity file"},
                           Refusal{"", false,
                                   "the identity file is protected by a passphrase, and none can "
                                   "be asked for here"}}) {
    // Cleared for each row, so the list below shows one question per decrypt, and that a wrong
    // passphrase is not asked for again.
    asked.clear();
    EXPECT_EQ(
        ErrorOf([&] { decrypt(c.asks ? answer(c.given) : age::AskKeyPassphrase()); }, "me.age"),
        c.error);
    EXPECT_EQ(asked, c.asks ? std::vector<std::string>{"me.age"} : std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists("out"));
  }

  // After the refusals the same files must still open, which shows that a failed try changed
  // neither of them.
  asked.clear();
  EXPECT_EQ(decrypt(answer("key pw")), RunOutcome::Completed);
  EXPECT_EQ(ReadBytes("out"), PatternBytes(3000));
  EXPECT_EQ(asked, std::vector<std::string>{"me.age"});
  // Listing the public keys of a protected file needs the passphrase too, and gives the recipient
  // returned when it was made.
  EXPECT_EQ(PublicKeysOfIdentityFile("me.age", answer("key pw")),
            std::vector<std::string>{recipient});
}

TEST_F(AgeKeysTest, TheIdentityFilesPublicKeysAreItsRecipients) {
  std::string one;
  std::string two;
  const std::string first = GenerateIdentity("", &one);
  const std::string second = GenerateIdentity("", &two);
  // Two identities with a comment between them: the keys must come back in the file's order, with
  // the comment skipped.
  const std::string both = one + "\n# another\n" + two;
  WriteBytes("both.key", Bytes(both.begin(), both.end()));
  EXPECT_EQ(PublicKeysOfIdentityFile("both.key"), (std::vector<std::string>{first, second}));
  // A protected one made by hand, binary, as `age -p` writes by default.
  const std::string sealed = age::SealWithPassphrase(one, "pw", kQuickWorkFactor, false);
  WriteBytes("one.age", Bytes(sealed.begin(), sealed.end()));
  EXPECT_EQ(PublicKeysOfIdentityFile("one.age", [](const std::string&) { return "pw"; }),
            std::vector<std::string>{first});
}

}  // namespace
}  // namespace kelvane
