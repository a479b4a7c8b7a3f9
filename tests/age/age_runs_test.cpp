// The strong format's runs on real files: round trips, every malformed file ending in an error
// that names it with nothing left behind, and the move of legacy files.

#include "age/age_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "age/age_error.h"
#include "age/armor.h"
#include "age/base64.h"
#include "age/byte_stream.h"
#include "age/header.h"
#include "age/keys.h"
#include "age/payload.h"
#include "age/primitives.h"
#include "cipher/cipher_runs.h"
#include "platform/io_error.h"
#include "support/reference_cipher.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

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

TEST_F(AgeRunsTest, RoundTripsEverySizeAroundAChunkWithPassphraseOrRecipientsBinaryOrArmored) {
  const std::string recipient = Identity("first.key");
  const std::string other = Identity("second.key");
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1,
                                 2 * kChunk, 3 * kChunk + 5}) {
    const Bytes plain = PatternBytes(size, static_cast<std::uint32_t>(size));
    WriteBytes("plain", plain);
    for (const bool armor : {false, true}) {
      for (const bool keys : {false, true}) {
        SCOPED_TRACE(std::to_string(size) + (armor ? " armored" : "") + (keys ? " keys" : ""));
        AgeSealing sealing = Passphrase("correct horse", armor);
        if (keys) sealing.recipients = {other, recipient};
        ASSERT_EQ(runs.Encrypt({"plain", "sealed", sealing}), RunOutcome::Completed);
        const Bytes sealed = ReadBytes("sealed");
        ASSERT_EQ(age::DetectAgeForm(sealed), armor ? age::AgeForm::Armored : age::AgeForm::Binary);
        const auto outcome = keys ? runs.Decrypt({"sealed", "opened", "", {"first.key"}})
                                  : runs.Decrypt({"sealed", "opened", "correct horse", {}});
        ASSERT_EQ(outcome, RunOutcome::Completed);
        EXPECT_EQ(ReadBytes("opened"), plain);
      }
    }
  }
  EXPECT_EQ(FilesIn(dir.Path()),
            (std::vector<std::string>{"first.key", "opened", "plain", "sealed", "second.key"}));
}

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

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST_F(AgeRunsTest, RefusesEveryMalformedFileNamingItAndLeavingNothing) {
  const Crafted good;
  const Bytes full = good.Chunk(0, false, kChunk);
  const Bytes last = good.Chunk(1, true, 100);
  const Bytes valid = good.File({full, last});
  // Armored, with padding on its last line.
  std::string armored;
  for (std::size_t size = 1000; !armored.ends_with("=\n-----END AGE ENCRYPTED FILE-----\n");
       ++size) {
    WriteBytes("plain", PatternBytes(size));
    ASSERT_EQ(runs.Encrypt({"plain", "armored", Passphrase("pw", true)}), RunOutcome::Completed);
    const Bytes bytes = ReadBytes("armored");
    armored.assign(bytes.begin(), bytes.end());
  }
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string validText(valid.begin(), valid.end());
  const std::string scryptLine = validText.substr(22, validText.find('\n', 22) + 1 - 22);
  // The body's last character with its unused bits set: the same bytes, encoded otherwise.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string nonCanonical = validText;
  char& bodyEnd = nonCanonical[nonCanonical.find("\n---") - 1];
  bodyEnd = alphabet[alphabet.find(bodyEnd) | 1];

  std::string manyStanzas = "age-encryption.org/v1\n";
  for (int i = 0; i < 1000000; ++i) manyStanzas += "-> a\n\n";

  const struct {
    const char* name;
    Bytes file;
    const char* error;
  } cases[] = {
      {"empty file", {}, "not an age file"},
      {"other version", Text("age-encryption.org/v2\n-> a\n\n"), "unsupported age version v2"},
      {"no stanza", Text("age-encryption.org/v1\n--- " + std::string(43, 'A') + "\n"),
       "the header has no stanza"},
      {"a million stanzas", Text(manyStanzas), "too many stanzas"},
      {"work factor 40",
       Text(replaced(validText, scryptLine, replaced(scryptLine, " 10\n", " 40\n"))),
       "work factor of 40"},
      {"work factor with a leading zero",
       Text(replaced(validText, scryptLine, replaced(scryptLine, " 10\n", " 010\n"))),
       "malformed scrypt stanza"},
      {"body not canonical base64", Text(nonCanonical), "not valid base64"},
      {"body not base64", Text(replaced(validText, "\n---", "!\n---")), "not valid base64"},
      {"body line too long",
       Text(replaced(validText, scryptLine, scryptLine + std::string(64, 'A') + "A\n")),
       "body line is too long"},
      {"stanza line with two spaces", Text(replaced(validText, "-> scrypt ", "-> scrypt  ")),
       "arguments are malformed"},
      {"scrypt beside another stanza", Text(replaced(validText, "\n---", "\n-> other\n\n---")),
       "beside other stanzas"},
      {"header cut short", Text(validText.substr(0, 60)), "cut short"},
      {"MAC altered", Text(replaced(validText, "--- ", "--- AAA")), "MAC"},
      {"payload cut in its last chunk", Bytes(valid.begin(), valid.end() - 10), "cut short"},
      {"payload cut after a full chunk", good.File({full}), "cut short"},
      {"no payload at all", Text(good.header), "cut short"},
      {"a byte after the end", good.File({full, last, Text("x")}), "bytes after its end"},
      {"a chunk after the final one", good.File({full, last, good.Chunk(2, true, 5)}),
       "bytes after its end"},
      {"a byte after a full final chunk", good.File({full, good.Chunk(1, true, kChunk), Text("x")}),
       "bytes after its end"},
      {"an empty final chunk", good.File({full, good.Chunk(1, true, 0)}), "empty chunk"},
      {"a final flag on the first chunk", good.File({good.Chunk(0, true, kChunk), last}),
       "bytes after its end"},
      {"armor with a short line inside", Text(replaced(armored, "\n", "\nAAAA\n")),
       "armor is broken"},
      {"armor with text after its end", Text(armored + "x\n"), "bytes after its end"},
      {"armor without its end line", Text(armored.substr(0, armored.rfind("-----END"))),
       "no end line"},
      {"armor with non-canonical base64", Text(replaced(armored, "=\n-----END", "\n-----END")),
       "armor is broken"},
      {"armor in lowercase", Text(replaced(armored, "BEGIN AGE", "begin age")), "not an age file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("broken", c.file);
    EXPECT_NE(DecryptError("broken", "pw").find(c.error), std::string::npos)
        << DecryptError("broken", "pw");
  }

  // The valid file opens, so the cases fail for what each one breaks.
  WriteBytes("valid", valid);
  EXPECT_EQ(runs.Decrypt({"valid", "out", "pw", {}}), RunOutcome::Completed);
  std::filesystem::remove("out");

  // A line of 1 GiB with no line end is refused after its first few KiB (a sparse file).
  WriteBytes("long", Text("age-encryption.org/v1\n-> "));
  std::filesystem::resize_file("long", std::uintmax_t{1} << 30);
  EXPECT_NE(DecryptError("long", "pw").find("line is too long"), std::string::npos);
}

TEST_F(AgeRunsTest, TellsAWrongPassphraseOrIdentityAndChecksX25519Stanzas) {
  const std::string recipient = Identity("right.key");
  Identity("wrong.key");
  WriteBytes("plain", PatternBytes(5000));
  ASSERT_EQ(runs.Encrypt({"plain", "pw.age", Passphrase("right")}), RunOutcome::Completed);
  EXPECT_EQ(DecryptError("pw.age", "wrong"), "wrong passphrase");
  AgeSealing keys;
  keys.recipients = {recipient};
  ASSERT_EQ(runs.Encrypt({"plain", "keys.age", keys}), RunOutcome::Completed);
  EXPECT_EQ(DecryptError("keys.age", "", {"wrong.key"}), "no identity matches");
  EXPECT_NE(DecryptError("keys.age", "right").find("not with a passphrase"), std::string::npos);

  const auto identities = age::ParseIdentities(
      [] {
        const Bytes b = ReadBytes("right.key");
        return std::string(b.begin(), b.end());
      }(),
      "right.key");
  age::FileKey fileKey;
  age::RandomBytes(fileKey.data(), fileKey.size());
  const auto withStanza = [&](const age::Stanza& stanza) {
    const Crafted crafted(fileKey, {stanza});
    WriteBytes("crafted", crafted.File({crafted.Chunk(0, true, 10)}));
  };
  // An ephemeral share of zero gives a shared secret of zeros.
  withStanza(age::Stanza{{"X25519", age::EncodeBase64(Bytes(32, 0))}, Bytes(32, 1)});
  EXPECT_NE(DecryptError("crafted", "", {"right.key"}).find("low-order"), std::string::npos);
  withStanza(age::Stanza{{"X25519", age::EncodeBase64(Bytes(32, 9))}, Bytes(33, 1)});
  EXPECT_NE(DecryptError("crafted", "", {"right.key"}).find("malformed X25519"), std::string::npos);
  withStanza(age::Stanza{{"X25519", age::EncodeBase64(Bytes(32, 9)), "extra"}, Bytes(32, 1)});
  EXPECT_NE(DecryptError("crafted", "", {"right.key"}).find("malformed X25519"), std::string::npos);

  // Stanzas of other types are passed over.
  const Crafted mixed(fileKey, {age::Stanza{{"example.org/other", "x"}, Bytes(50, 5)},
                                age::X25519Stanza(fileKey, age::RecipientOf(identities[0]))});
  WriteBytes("mixed", mixed.File({mixed.Chunk(0, true, 10)}));
  EXPECT_EQ(runs.Decrypt({"mixed", "out", "", {"right.key"}}), RunOutcome::Completed);
  EXPECT_EQ(ReadBytes("out"), PatternBytes(10));
}

// Asking the disk to start early is a hint: a system that refuses it still gets a whole file.
TEST_F(AgeRunsTest, ARefusedWritebackIsNoError) {
  const Bytes plain = PatternBytes(20 << 20);
  WriteBytes("plain", plain);
  int asked = 0;
  testing::ScopedFaults faults([&](FileOp op, const std::string&) {
    if (op != FileOp::Writeback) return 0;
    ++asked;
    return testing::AccessDenied.code;
  });
  ASSERT_EQ(runs.Encrypt({"plain", "sealed", Passphrase("pw")}), RunOutcome::Completed);
  ASSERT_EQ(runs.Decrypt({"sealed", "opened", "pw", {}}), RunOutcome::Completed);
  EXPECT_EQ(ReadBytes("opened"), plain);
  EXPECT_GE(asked, 4);  // twice for each 20 MiB file
}

TEST_F(AgeRunsTest, AStopLeavesNoOutput) {
  WriteBytes("plain", PatternBytes(3 * (1 << 20)));
  window.onStatus = [&](const std::string& text) {
    if (text == text::Encrypting) state.StopRequested = 1;
  };
  EXPECT_EQ(runs.Encrypt({"plain", "sealed", Passphrase("pw")}), RunOutcome::Stopped);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"plain"});
}

// Stands in for standard input: at most `piece` bytes a read, as a pipe gives them.
class MemorySource : public age::ByteSource {
 public:
  MemorySource(Bytes bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  std::size_t Read(std::uint8_t* data, std::size_t count) override {
    const std::size_t take = std::min({count, piece_, bytes_.size() - at_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), take, data);
    at_ += take;
    return take;
  }

 private:
  Bytes bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

// Stands in for standard output: what a Flush() handed on, and what still waits for one.
struct MemorySink : age::ByteSink {
  Bytes handedOn;
  Bytes waiting;
  void Write(const std::uint8_t* data, std::size_t count) override {
    waiting.insert(waiting.end(), data, data + count);
  }
  void Flush() override {
    handedOn.insert(handedOn.end(), waiting.begin(), waiting.end());
    waiting.clear();
  }
};

TEST_F(AgeRunsTest, StreamsFromASourceIntoASinkWithNoFile) {
  const Bytes plain = PatternBytes(2 * kChunk + 3);
  for (const bool armor : {false, true}) {
    SCOPED_TRACE(armor ? "armored" : "binary");
    MemorySource in(plain, 1000);
    MemorySink sealed;
    ASSERT_EQ(runs.Encrypt({"in", "out", Passphrase("pw", armor), &in, &sealed}),
              RunOutcome::Completed);
    EXPECT_EQ(sealed.waiting, Bytes{});
    ASSERT_EQ(age::DetectAgeForm(sealed.handedOn),
              armor ? age::AgeForm::Armored : age::AgeForm::Binary);
    MemorySource sealedIn(sealed.handedOn, 777);
    MemorySink opened;
    ASSERT_EQ(runs.Decrypt({"in", "out", "pw", {}, &sealedIn, &opened}), RunOutcome::Completed);
    EXPECT_EQ(opened.waiting, Bytes{});
    EXPECT_EQ(opened.handedOn, plain);
  }
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{});
}

// As age does, a stream gets each chunk once it is opened: those before a damaged one are out.
TEST_F(AgeRunsTest, AStreamHasTheChunksBeforeADamagedOne) {
  const Crafted crafted;
  Bytes damaged = crafted.Chunk(2, true, 100);
  damaged[5] ^= 1;
  MemorySource in(
      crafted.File({crafted.Chunk(0, false, kChunk), crafted.Chunk(1, false, kChunk), damaged}),
      kChunk);
  MemorySink out;
  EXPECT_THROW(runs.Decrypt({"in", "out", "pw", {}, &in, &out}), age::AgeError);
  Bytes opened = PatternBytes(kChunk);
  opened.insert(opened.end(), opened.begin(), opened.end());
  EXPECT_EQ(out.handedOn, opened);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{});
}

class MigrateTest : public AgeRunsTest {
 protected:
  // A legacy file of `plain`, written by the reference cipher apart from the program's own.
  void Legacy(const Bytes& plain, const std::string& password) {
    WriteBytes("plain", plain);
    testing::ReferenceEncrypt(1252, password, "plain", "legacy");
    std::filesystem::remove("plain");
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

Bytes TextBytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
  return bytes;
}

TEST_F(MigrateTest, MovesALegacyFileIntoAgeAndBurnsIt) {
  const Bytes plain = TextBytes(2 * kChunk + 77);
  Legacy(plain, "p\xC3\xA4ssw0rd");  // "pässw0rd": a byte of the code page above ASCII
  ASSERT_EQ(runs.Migrate(Request("p\xC3\xA4ssw0rd")), RunOutcome::Completed);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"moved.age"});
  ASSERT_EQ(runs.Decrypt({"moved.age", "opened", "new passphrase", {}}), RunOutcome::Completed);
  EXPECT_EQ(ReadBytes("opened"), plain);
}

// The disk fills half-way: no age file and no hidden part of one is left, and the legacy file
// that was to be burned afterwards stays as it was.
TEST_F(MigrateTest, AFullDiskLeavesNothingAndBurnsNothing) {
  testing::ScopedTmpfs disk(dir.Path() / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  Legacy(TextBytes(4 * kChunk), "abc");
  const Bytes legacy = ReadBytes("legacy");
  MigrateRequest moved = Request("abc");
  moved.output = "disk/moved.age";
  EXPECT_THROW(runs.Migrate(moved), IoError);
  WriteBytes("plain", TextBytes(4 * kChunk));
  EXPECT_THROW(runs.Encrypt({"plain", "disk/sealed.age", Passphrase("pw")}), IoError);
  EXPECT_EQ(FilesIn(dir.Path() / "disk"), std::vector<std::string>{});
  EXPECT_EQ(ReadBytes("legacy"), legacy);
}

TEST_F(MigrateTest, MovesAStreamWithNoFile) {
  const Bytes plain = TextBytes(kChunk + 77);
  Legacy(plain, "abc");
  MemorySource in(ReadBytes("legacy"), 1000);
  std::filesystem::remove("legacy");
  MemorySink moved;
  MigrateRequest request = Request("abc");
  request.burn = false;
  request.source = &in;
  request.sink = &moved;
  ASSERT_EQ(runs.Migrate(request), RunOutcome::Completed);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{});
  MemorySource movedIn(moved.handedOn, 1000);
  MemorySink opened;
  ASSERT_EQ(runs.Decrypt({"in", "out", "new passphrase", {}, &movedIn, &opened}),
            RunOutcome::Completed);
  EXPECT_EQ(opened.handedOn, plain);
}

TEST_F(MigrateTest, AWrongLegacyPasswordWritesNothingAndNeverBurns) {
  const Bytes plain = TextBytes(5000);
  Legacy(plain, "right");
  const Bytes legacy = ReadBytes("legacy");
  EXPECT_EQ(runs.Migrate(Request("wrong")), RunOutcome::Refused);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"legacy"});
  EXPECT_EQ(ReadBytes("legacy"), legacy);
  EXPECT_EQ(window.Messages(),
            std::vector<std::string>{std::string("error: ") + text::LegacyLooksRandom});

  // Forced, it is moved as it decrypts, noise and all; the burn still waits for the whole file.
  MigrateRequest forced = Request("wrong");
  forced.force = true;
  forced.burn = false;
  ASSERT_EQ(runs.Migrate(forced), RunOutcome::Completed);
  EXPECT_EQ(ReadBytes("legacy"), legacy);
  ASSERT_EQ(runs.Decrypt({"moved.age", "opened", "new passphrase", {}}), RunOutcome::Completed);
  EXPECT_NE(ReadBytes("opened"), plain);
}

}  // namespace
}  // namespace kelvane
