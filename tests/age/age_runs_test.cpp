// The strong format's runs on real files: round trips, every malformed file ending in an error
// that names it with nothing left behind, and the move of legacy files.

#include "age/age_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "age/age_error.h"
#include "age/age_runs_fixture.h"
#include "age/armor.h"
#include "age/base64.h"
#include "age/byte_stream.h"
#include "age/header.h"
#include "age/keys.h"
#include "age/payload.h"
#include "age/primitives.h"
#include "burn/burner.h"
#include "cipher/cipher_runs.h"
#include "platform/io_error.h"
#include "recover/random_data_hint.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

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
  // A version is shown up to its 64th character.
  const std::string longVersionCut =
      "unsupported age version " + std::string(64, 'v') + "\xE2\x80\xA6";
  // The valid file with one bit of its MAC's `index`th byte changed.
  const auto macChanged = [&](std::size_t index) {
    const std::size_t at = validText.find("\n--- ") + 5;
    Bytes mac = *age::DecodeBase64(validText.substr(at, 43));
    mac[index] ^= 1;
    return Text(validText.substr(0, at) + age::EncodeBase64(mac) + validText.substr(at + 43));
  };
  // A header whose scrypt stanza asks for `factor`, its body a byte short: a factor that is
  // allowed gets as far as the body.
  const auto scryptAsking = [&](const char* factor) {
    const age::Stanza stanza{{"scrypt", age::EncodeBase64(Bytes(16, 1)), factor}, Bytes(31, 1)};
    return Text(Crafted(good.fileKey, {stanza}).header);
  };

  const struct {
    const char* name;
    Bytes file;
    const char* error;
  } cases[] = {
      {"empty file", {}, "not an age file"},
      {"other version", Text("age-encryption.org/v2\n-> a\n\n"), "unsupported age version v2"},
      // A file's bytes never reach a terminal raw: a retitled window and a cleared screen.
      {"a version of terminal escapes", Text("age-encryption.org/\x1b]0;pwned\x07\x1b[2J\n"),
       "unsupported age version \\x1b]0;pwned\\x07\\x1b[2J"},
      {"a version of 1000 characters", Text("age-encryption.org/" + std::string(1000, 'v') + "\n"),
       longVersionCut.c_str()},
      {"no stanza", Text("age-encryption.org/v1\n--- " + std::string(43, 'A') + "\n"),
       "the header has no stanza"},
      {"a million stanzas", Text(manyStanzas), "too many stanzas"},
      {"work factor 40",
       Text(replaced(validText, scryptLine, replaced(scryptLine, " 10\n", " 40\n"))),
       "work factor of 40"},
      {"work factor 23", scryptAsking("23"), "work factor of 23, above the 22"},
      {"work factor 22, its body short", scryptAsking("22"), "malformed scrypt stanza"},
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
      {"MAC changed in its first byte", macChanged(0), "its MAC does not match"},
      {"MAC changed in its last byte", macChanged(31), "its MAC does not match"},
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
      // A full line that ends in padding is the last.
      {"armor with a padded full line before its last",
       Text(replaced(armored, "-----\n", "-----\n" + std::string(62, 'A') + "==\n")),
       "armor is broken"},
      // Whitespace may come before the armor in lines of its own, not before it on its line.
      {"armor after a space", Text(" " + armored), "its BEGIN line is indented"},
      {"armor after a line of whitespace and a tab", Text(" \r\n\t" + armored),
       "its BEGIN line is indented"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("broken", c.file);
    const std::string error = DecryptError("broken", "pw");
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
  }

  // The valid file opens, so the cases fail for what each one breaks; so does an armored one whose
  // last full line ends in padding, after lines of whitespace.
  WriteBytes("valid", valid);
  EXPECT_EQ(runs.Decrypt({"valid", "out", "pw", {}}), RunOutcome::Completed);
  std::filesystem::remove("out");
  bool fullPaddedLine = false;
  for (std::size_t size = 1000; size < 1100 && !fullPaddedLine; ++size) {
    WriteBytes("plain", PatternBytes(size));
    ASSERT_EQ(runs.Encrypt({"plain", "armored", Passphrase("pw", true)}), RunOutcome::Completed);
    const Bytes bytes = ReadBytes("armored");
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t end = text.rfind("\n-----END");
    if (text[end - 1] != '=' || text.rfind('\n', end - 1) != end - 65) continue;
    WriteBytes("armored", Text(" \t\r\n\n" + text));
    ASSERT_EQ(runs.Decrypt({"armored", "out", "pw", {}}), RunOutcome::Completed);
    EXPECT_EQ(ReadBytes("out"), PatternBytes(size));
    std::filesystem::remove("out");
    fullPaddedLine = true;
  }
  EXPECT_TRUE(fullPaddedLine);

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
  // A share of low order gives a shared secret of zeros: zero itself, one, a point of order 8,
  // and p, which is zero unreduced.
  Bytes one(32, 0);
  one[0] = 1;
  Bytes p(32, 0xff);
  p[0] = 0xed;
  p[31] = 0x7f;
  const std::vector<std::uint8_t> orderEight = {0xe0, 0xeb, 0x7a, 0x7c, 0x3b, 0x41, 0xb8, 0xae,
                                                0x16, 0x56, 0xe3, 0xfa, 0xf1, 0x9f, 0xc4, 0x6a,
                                                0xda, 0x09, 0x8d, 0xeb, 0x9c, 0x32, 0xb1, 0xfd,
                                                0x86, 0x62, 0x05, 0x16, 0x5f, 0x49, 0xb8, 0x00};
  for (const Bytes& share : {Bytes(32, 0), one, orderEight, p}) {
    withStanza(age::Stanza{{"X25519", age::EncodeBase64(share)}, Bytes(32, 1)});
    EXPECT_NE(DecryptError("crafted", "", {"right.key"}).find("low-order"), std::string::npos)
        << age::EncodeBase64(share);
  }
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

TEST_F(AgeRunsTest, AStopLeavesNoOutput) {
  WriteBytes("plain", PatternBytes(3 * (1 << 20)));
  window.onStatus = [&](const std::string& text) {
    if (text == text::Encrypting) state.StopRequested = 1;
  };
  EXPECT_EQ(runs.Encrypt({"plain", "sealed", Passphrase("pw")}), RunOutcome::Stopped);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"plain"});
}

// An age file whose text was converted, its line ends to CRLF or the whole to UTF-16, is named as
// an age file changed so, never taken for a legacy file.
TEST_F(AgeRunsTest, AnAgeFileChangedByACrlfOrUtf16ConversionIsNamedSo) {
  WriteBytes("plain", PatternBytes(5000));
  ASSERT_EQ(runs.Encrypt({"plain", "binary", Passphrase("pw")}), RunOutcome::Completed);
  ASSERT_EQ(runs.Encrypt({"plain", "armored", Passphrase("pw", true)}), RunOutcome::Completed);
  const Bytes binary = ReadBytes("binary");
  const Bytes armored = ReadBytes("armored");
  const auto crlf = [](const Bytes& bytes) {
    Bytes converted;
    for (const std::uint8_t b : bytes) {
      if (b == '\n') converted.push_back('\r');
      converted.push_back(b);
    }
    return converted;
  };
  // Each byte as a character of its own, as from Latin-1; after a byte order mark or without.
  const auto utf16 = [](const Bytes& bytes, bool bigEndian, bool mark) {
    Bytes converted;
    if (mark) converted = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
    for (const std::uint8_t b : bytes) {
      converted.push_back(bigEndian ? 0 : b);
      converted.push_back(bigEndian ? b : 0);
    }
    return converted;
  };
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"CRLF", crlf(binary)},
      {"UTF-16 LE with its mark", utf16(binary, false, true)},
      {"UTF-16 BE with its mark", utf16(binary, true, true)},
      {"UTF-16 LE", utf16(binary, false, false)},
      {"UTF-16 BE", utf16(binary, true, false)},
      {"armored, UTF-16 LE with its mark", utf16(armored, false, true)},
      {"armored, UTF-16 BE", utf16(armored, true, false)},
      {"armored after a line end, UTF-16 LE",
       utf16(Text("\r\n" + std::string(armored.begin(), armored.end())), false, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("converted", c.file);
    EXPECT_EQ(IsAgeFile("converted"), std::optional<bool>(true));
    EXPECT_EQ(DecryptError("converted", "pw"),
              "the age file was changed by a CRLF or UTF-16 conversion");
  }
  // Armor may have CRLF line ends.
  WriteBytes("converted", crlf(armored));
  ASSERT_EQ(runs.Decrypt({"converted", "out", "pw", {}}), RunOutcome::Completed);
  EXPECT_EQ(ReadBytes("out"), PatternBytes(5000));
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

TEST_F(MigrateTest, MovesALegacyFileIntoAgeAndBurnsIt) {
  const Bytes plain = TextBytes(2 * kChunk + 77);
  Legacy(plain, "p\xC3\xA4ssw0rd");  // "pässw0rd": a byte of the code page above ASCII
  ASSERT_EQ(runs.Migrate(Request("p\xC3\xA4ssw0rd")), RunOutcome::Completed);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"moved.age"});
  ASSERT_EQ(runs.Decrypt({"moved.age", "opened", "new passphrase", {}}), RunOutcome::Completed);
  EXPECT_EQ(ReadBytes("opened"), plain);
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

// The burn after a move destroys the only copy: it follows only when the decrypted start shows a
// real file. A file too small for the randomness test is moved but kept unless its start shows a
// known type or text; --force never burns what was not checked.
TEST_F(MigrateTest, BurnsOnlyWhatThePasswordWasCheckedOn) {
  const std::string pdf =
      "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
  Bytes binary = PatternBytes(700);
  binary[0] = 0x80;  // neither text nor a known type
  const struct {
    const char* name;
    Bytes plain;
    const char* password;
    bool force;
    RunOutcome outcome;
    const char* kept;  // the error that keeps the legacy file, or null when it is burned
  } cases[] = {
      {"small text, wrong password", TextBytes(750), "wrnog1", false, RunOutcome::Failed,
       text::LegacyKeptUnchecked},
      {"small text", TextBytes(750), "right1", false, RunOutcome::Completed, nullptr},
      {"small pdf", Bytes(pdf.begin(), pdf.end()), "right1", false, RunOutcome::Completed, nullptr},
      {"small binary", binary, "right1", false, RunOutcome::Failed, text::LegacyKeptUnchecked},
      {"large text, wrong password, forced", TextBytes(5000), "wrnog1", true, RunOutcome::Failed,
       text::LegacyKeptLookingRandom},
      {"large text, forced", TextBytes(5000), "right1", true, RunOutcome::Completed, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Legacy(c.plain, "right1");
    const Bytes legacy = ReadBytes("legacy");
    window.calls.clear();
    MigrateRequest request = Request(c.password);
    request.looksRandom = JudgeRandomBytes;
    request.force = c.force;
    EXPECT_EQ(runs.Migrate(request), c.outcome);
    std::vector<std::string> messages{std::string("info: ") + text::Migrated};
    if (c.kept) {
      messages.push_back(std::string("error: ") + c.kept);
      EXPECT_EQ(ReadBytes("legacy"), legacy);
    } else {
      messages.push_back(std::string("info: ") + text::Burned);
      EXPECT_FALSE(std::filesystem::exists("legacy"));
    }
    EXPECT_EQ(window.Messages(), messages);
    ASSERT_EQ(runs.Decrypt({"moved.age", "opened", "new passphrase", {}}), RunOutcome::Completed);
    EXPECT_EQ(ReadBytes("opened") == c.plain, std::string(c.password) == "right1");
    std::filesystem::remove("legacy");
    std::filesystem::remove("moved.age");
    std::filesystem::remove("opened");
  }
}

// Into its own name, the age file would replace the legacy file and then be burned.
TEST_F(MigrateTest, RefusesAnOutputThatIsItsInput) {
  Legacy(TextBytes(5000), "abc");
  const Bytes legacy = ReadBytes("legacy");
  std::filesystem::create_hard_link("legacy", "linked");
  for (const char* output : {"legacy", "./legacy", "linked"}) {
    window.calls.clear();
    MigrateRequest request = Request("abc");
    request.output = output;
    EXPECT_EQ(runs.Migrate(request), RunOutcome::Refused) << output;
    EXPECT_EQ(window.Messages(),
              std::vector<std::string>{std::string("error: ") + text::AgeOutputIsInput});
    EXPECT_EQ(ReadBytes("legacy"), legacy);
  }
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"legacy", "linked"}));
}

TEST_F(MigrateTest, AStoppedMoveNeverBurns) {
  Legacy(TextBytes(3 * kChunk), "abc");
  const Bytes legacy = ReadBytes("legacy");
  window.onStatus = [&](const std::string& text) {
    if (text == text::Migrating) state.StopRequested = 1;
  };
  EXPECT_EQ(runs.Migrate(Request("abc")), RunOutcome::Stopped);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"legacy"});
  EXPECT_EQ(ReadBytes("legacy"), legacy);
}

}  // namespace
}  // namespace kelvane
