// What the tests of the strong format's runs share, on every system.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "age/age_error.h"
#include "age/age_runs.h"
#include "age/base64.h"
#include "age/header.h"
#include "age/payload.h"
#include "age/primitives.h"
#include "support/keystream_reference.h"
#include "support/test_support.h"

namespace kelvane {

using age::Bytes;
using testing::FilesIn;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::RecordingWindow;
using testing::WriteBytes;

// Low, so the tests spend no time in scrypt; files from outside keep the real one.
constexpr int kQuickWorkFactor = 10;
constexpr std::size_t kChunk = age::ChunkSize;

class AgeRunsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  RecordingWindow window;
  RunState state;
  AgeRuns runs{window, state};

  AgeSealing Passphrase(const std::string& passphrase, bool armor = false) {
    AgeSealing sealing;
    sealing.passphrase = sealing.passphraseAgain = passphrase;
    sealing.armor = armor;
    sealing.workFactor = kQuickWorkFactor;
    return sealing;
  }

  // Writes an identity file; returns its recipient.
  std::string Identity(const std::string& path) {
    std::string text;
    const std::string recipient = GenerateIdentity("", &text);
    WriteBytes(path, Bytes(text.begin(), text.end()));
    return recipient;
  }

  // The error a decrypt of `input` ends in, with no output left.
  std::string DecryptError(const std::string& input, const std::string& passphrase,
                           std::vector<std::string> identities = {}) {
    try {
      runs.Decrypt({input, "out", passphrase, std::move(identities)});
    } catch (const age::AgeError& error) {
      EXPECT_EQ(error.Path(), input);
      EXPECT_FALSE(std::filesystem::exists("out"));
      for (const std::string& name : FilesIn(dir.Path()))
        EXPECT_FALSE(name.starts_with(".kelvane-"));
      return error.what();
    }
    ADD_FAILURE() << input << " opened";
    return {};
  }
};

// A file made from the format's pieces, with a file key the test knows, so that its payload can
// be broken in ways only a writer could.
struct Crafted {
  age::FileKey fileKey;
  std::string header;
  Bytes payloadNonce = Bytes(age::NonceSize, 3);

  // Sealed with the passphrase "pw".
  Crafted() {
    age::RandomBytes(fileKey.data(), fileKey.size());
    Seal({age::ScryptStanza(fileKey, "pw", kQuickWorkFactor)});
  }
  Crafted(const age::FileKey& key, const std::vector<age::Stanza>& stanzas) : fileKey(key) {
    Seal(stanzas);
  }
  void Seal(const std::vector<age::Stanza>& stanzas) {
    header = age::HeaderText(stanzas);
    header += ' ' + age::EncodeBase64(age::HeaderMac(fileKey, header)) + '\n';
  }
  // One chunk as the payload has it.
  Bytes Chunk(std::uint64_t counter, bool final, std::size_t size) const {
    age::ChaChaPoly cipher(age::PayloadKey(fileKey, payloadNonce.data()));
    std::uint8_t nonce[12] = {};
    nonce[10] = static_cast<std::uint8_t>(counter);
    nonce[11] = final ? 1 : 0;
    const Bytes plain = PatternBytes(size);
    Bytes sealed(size + age::TagSize);
    cipher.Seal(nonce, plain.data(), size, sealed.data());
    return sealed;
  }
  Bytes File(const std::vector<Bytes>& chunks) const {
    Bytes bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), payloadNonce.begin(), payloadNonce.end());
    for (const Bytes& chunk : chunks) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return bytes;
  }
};

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

class MigrateTest : public AgeRunsTest {
 protected:
  // A legacy file of `plain`, written by the keystream's reference apart from the program's
  // cipher.
  void Legacy(const Bytes& plain, const std::string& password) {
    WriteBytes("legacy", testing::Encrypted(plain, password));
  }
  MigrateRequest Request(const std::string& legacyPassword) {
    MigrateRequest request;
    request.input = "legacy";
    request.output = "moved.age";
    request.legacyPassword = legacyPassword;
    request.codePage = 1252;
    request.sealing = Passphrase("new passphrase");
    // Stands in for the console's test: any byte above 0x7f in text is noise.
    request.looksRandom = [](std::span<const std::uint8_t> bytes) {
      return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b > 0x7f; });
    };
    request.burn = true;
    request.burnRounds = "1";
    return request;
  }
};

inline Bytes TextBytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
  return bytes;
}

}  // namespace kelvane
