// SSH keys as ssh-keygen makes them (Debian package openssh-client), run as a process: each kind
// seals and opens a file, its passphrase asked only when a stanza is for it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "age/age_error.h"
#include "age/age_runs_fixture.h"
#include "age/recipients.h"

namespace kelvane {
namespace {

std::string Text(const std::string& path) {
  const Bytes bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// A new key at `path` (and `path`.pub) from ssh-keygen with these options.
void Keygen(const std::string& path, const std::string& options) {
  const std::string command =
      "ssh-keygen -q -C 'me@example' -f '" + path + "' " + options + " </dev/null >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class SshKeysTest : public AgeRunsTest {
 protected:
  // The error of a decrypt of `input` with the key, checked to name `named` and to leave nothing.
  std::string DecryptError(const std::string& input, const std::string& key,
                           const std::string& passphrase, const std::string& named) {
    AgeDecryptRequest request{input, "out", "", {key}};
    request.askKeyPassphrase = [&](const std::string&) { return passphrase; };
    try {
      runs.Decrypt(request);
    } catch (const age::AgeError& error) {
      EXPECT_EQ(error.Path(), named);
      EXPECT_FALSE(std::filesystem::exists("out"));
      return error.what();
    }
    return "(opened)";
  }
};

TEST_F(SshKeysTest, EveryKindOfKeySealsAndOpensWithItsPassphraseAskedOnlyWhenNeeded) {
  struct Kind {
    std::string options;
    std::string passphrase;
  };
  const std::vector<Kind> kinds = {
      {"-t ed25519", ""},
      {"-t ed25519 -a 16", "key pass"},
      {"-t ed25519 -a 64", "key pass"},
      {"-t ed25519 -a 16 -Z aes256-gcm@openssh.com", "gcm"},
      {"-t ed25519 -a 16 -Z aes128-cbc", "cbc"},
      {"-t rsa -b 3072 -a 16", "rsa pass"},
      {"-t rsa -b 2048 -m PEM", ""},
      {"-t rsa -b 2048 -m PKCS8", ""},
  };
  WriteBytes("plain", PatternBytes(70000));
  Keygen("other", "-t ed25519 -N 'other pass'");
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.options);
    std::filesystem::remove("key");
    std::filesystem::remove("key.pub");
    Keygen("key", kind.options + " -N '" + kind.passphrase + "'");
    std::string line = Text("key.pub");
    line.pop_back();  // its line end
    AgeSealing sealing;
    sealing.recipients = {line};
    ASSERT_EQ(runs.Encrypt({"plain", "sealed", sealing}), RunOutcome::Completed);

    int asked = 0;
    AgeDecryptRequest request{"sealed", "out", "", {"other", "key"}};
    request.askKeyPassphrase = [&](const std::string& name) {
      ++asked;
      EXPECT_EQ(name, "key");
      return kind.passphrase;
    };
    ASSERT_EQ(runs.Decrypt(request), RunOutcome::Completed);
    EXPECT_EQ(ReadBytes("out"), PatternBytes(70000));
    // The other key's stanza is none of these: it is never asked for.
    EXPECT_EQ(asked, kind.passphrase.empty() ? 0 : 1);
    std::filesystem::remove("out");

    // Its public key, as keygen -y gives it: the line without its comment.
    EXPECT_EQ(PublicKeysOfIdentityFile("key"),
              std::vector<std::string>{line.substr(0, line.rfind(' '))});
    if (!kind.passphrase.empty()) {
      EXPECT_EQ(DecryptError("sealed", "key", "wrong", "key"),
                "wrong passphrase for the identity file");
    }
  }
  EXPECT_EQ(DecryptError("sealed", "other", "other pass", "sealed"), "no identity matches");
}

TEST_F(SshKeysTest, KeysAgeDoesNotTakeAreRefusedByName) {
  Keygen("small", "-t rsa -b 1024 -N ''");
  Keygen("ecdsa", "-t ecdsa -N ''");
  const auto refusal = [](const std::string& line) {
    try {
      age::ParseRecipient(line);
    } catch (const age::AgeError& error) {
      return std::string(error.what());
    }
    return std::string("(taken)");
  };
  EXPECT_EQ(refusal(Text("small.pub")),
            "an RSA key of 1024 bits; age takes RSA keys of 2048 bits or more");
  EXPECT_EQ(refusal(Text("ecdsa.pub")),
            "an SSH key of type ecdsa-sha2-nistp256, which age does not take (only ssh-ed25519 and "
            "ssh-rsa)");
  // Not base64 of a key; y = 2, on no point of the curve; y = p, out of the field.
  for (const char* bad :
       {"ssh-ed25519 AAAAnotakey",
        "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIAIAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
        "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIO3///////////////////////////////////////9/"}) {
    EXPECT_EQ(refusal(bad), "a malformed ssh-ed25519 key") << bad;
  }

  WriteBytes("plain", PatternBytes(10));
  AgeSealing sealing;
  sealing.passphrase = sealing.passphraseAgain = "pw";
  sealing.workFactor = kQuickWorkFactor;
  ASSERT_EQ(runs.Encrypt({"plain", "sealed", sealing}), RunOutcome::Completed);
  EXPECT_EQ(DecryptError("sealed", "ecdsa", "", "ecdsa"),
            "an SSH key of type ecdsa-sha2-nistp256, which age does not take (only ssh-ed25519 and "
            "ssh-rsa)");
  EXPECT_EQ(DecryptError("sealed", "ecdsa.pub", "", "ecdsa.pub"),
            "the identity file holds an SSH public key; give its private key");
}

}  // namespace
}  // namespace kelvane
