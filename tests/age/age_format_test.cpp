// The strong format's pieces against their published vectors: base64 (RFC 4648), Bech32
// (BIP 173), HKDF (RFC 5869), scrypt (RFC 7914), X25519 (RFC 7748), and age's own keys.

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "age/age_error.h"
#include "age/armor.h"
#include "age/base64.h"
#include "age/bcrypt_pbkdf.h"
#include "age/bech32.h"
#include "age/byte_stream.h"
#include "age/header.h"
#include "age/keys.h"
#include "age/payload.h"
#include "age/primitives.h"

namespace kelvane::age {
namespace {

// Takes two digits per byte, so "0b0c" gives 0x0b and 0x0c. Empty text gives no bytes, as the
// bound i + 1 < size can't wrap, and an odd last digit is left out. A pair that doesn't begin with
// a hex digit makes std::stoi throw.
Bytes FromHex(std::string_view hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// The length comes from the view, so zero bytes survive when a std::string is passed; a plain
// literal ends at its first zero.
Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The copy takes its length from the text and not from the key, so callers must pass exactly 64
// digits.
Key32 KeyFromHex(std::string_view hex) {
  Key32 key;
  const Bytes bytes = FromHex(hex);
  std::copy(bytes.begin(), bytes.end(), key.data());
  return key;
}

TEST(Base64, EncodesTheRfcVectorsWithAndWithoutPadding) {
  const struct {
    const char* plain;
    const char* unpadded;
    const char* padded;
  } cases[] = {{"", "", ""},
               {"f", "Zg", "Zg=="},
               {"fo", "Zm8", "Zm8="},
               {"foo", "Zm9v", "Zm9v"},
               {"foob", "Zm9vYg", "Zm9vYg=="},
               {"fooba", "Zm9vYmE", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy", "Zm9vYmFy"}};
  // Both directions are checked in both forms. "f" has 8 bits and needs two characters of 6,
  // leaving four spare zero bits and, when padded, "=="; "foo" fills four characters, so its two
  // forms are equal.
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeBase64(FromText(c.plain)), c.unpadded);
    EXPECT_EQ(EncodeBase64(FromText(c.plain), true), c.padded);
    EXPECT_EQ(DecodeBase64(c.unpadded), FromText(c.plain)) << c.unpadded;
    EXPECT_EQ(DecodeBase64(c.padded, true), FromText(c.plain)) << c.padded;
  }
}

TEST(Base64, RefusesEverythingButTheCanonicalForm) {
  // Without the flag, padding itself is an error. "Zh" would decode to the same byte as "Zg" but
  // has a 1 in its spare bits; "Z" and "Zm9vY" end in a lone character, whose 6 bits can't make a
  // byte; the others hold a line break, a space or the URL alphabet's '-' and '_'.
  for (const char* text : {"Zg==", "Zh", "Zm9=", "Z", "Zm9v\n", "Zm 9v", "Zm9v-_", "Zm9vY"}) {
    EXPECT_FALSE(DecodeBase64(text).has_value()) << text;
  }
  // With the flag, padding must be there and exact: "Zg" and "Zm9" have none, "Zg=" is one short,
  // "Zm9v====" has a group too many and "=Zm9" has it in front. "Zh==" fails on its spare bits
  // again.
  for (const char* text : {"Zg", "Zg=", "Zh==", "Zm9", "Zm9v====", "Z===", "=Zm9"}) {
    EXPECT_FALSE(DecodeBase64(text, true).has_value()) << text;
  }
}

TEST(Bech32, TakesTheValidBipVectorsAndEncodesThemBack) {
  for (const char* text :
       {"A12UEL5L", "a12uel5l",
        "an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tg"
        "s",
        "abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw",
        "split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w", "?1ezyfcl"}) {
    const auto decoded = DecodeBech32(text);
    // ASSERT, since the optional is dereferenced just below.
    ASSERT_TRUE(decoded.has_value()) << text;
    std::string lower(text);
    // Bech32 may be read in capitals but is encoded here in lower case, so "A12UEL5L" must come
    // back as "a12uel5l". The cast to unsigned char is needed because std::tolower is undefined
    // for negative values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(EncodeBech32(decoded->hrp, decoded->bytes), lower);
  }
  // The data part is the 32 characters of the alphabet in order, the values 0 to 31 in 5 bits
  // each, then a checksum of six. That makes 160 bits or 20 bytes: 00000 00001 00010 and so on
  // regroup to 00 44 32.
  EXPECT_EQ(DecodeBech32("abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw")->bytes,
            FromHex("00443214c74254b635cf84653a56d7c675be77df"));
}

TEST(Bech32, RefusesTheInvalidBipVectors) {
  // The first two literals are split because a hex escape takes every hex digit after it: "\x201"
  // would be one escape and not a space and a '1'. The rows cover bad characters, a missing
  // separator, an empty prefix, a short or wrong checksum and, last, mixed case.
  for (const char* text : {"\x20"
                           "1nwldj5",
                           "\x7f"
                           "1axkwrx",
                           "pzry9x0s0muk", "1pzry9x0s0muk", "x1b4n0q5v", "li1dgmt3", "de1lg7wt\xff",
                           "A1G7SGD8", "10a06t8", "1qzzfhee", "a12UEL5L"}) {
    EXPECT_FALSE(DecodeBech32(text).has_value()) << text;
  }
}

TEST(Bech32, HasNoLengthLimit) {
  // 1000 bytes are 8000 bits and so 1600 characters of 5 bits, far beyond the 90 that BIP 173
  // allows a whole string. A decoder that kept that limit would fail here.
  const Bytes long_(1000, 0x5a);
  const auto decoded = DecodeBech32(EncodeBech32("age", long_));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bytes, long_);
}

TEST(Hkdf, GivesTheRfcVectors) {
  const struct {
    const char* ikm;
    const char* salt;
    const char* info;
    const char* okm;
  } cases[] = {
      {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c",
       "f0f1f2f3f4f5f6f7f8f9",
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b"
       "2c2d2e2f303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f",
       "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a8b"
       "8c8d8e8f909192939495969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
       "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadb"
       "dcdddedfe0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e5"
       "90e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "",
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const auto& c : cases) {
    // The info is binary, so it is handed over as a view with an explicit length and not as a C
    // string; the last row has both salt and info empty.
    const Bytes info = FromHex(c.info);
    const Bytes expected = FromHex(c.okm);
    // The expected text sets how much is derived: 42, 82 and 42 bytes. SHA-256 gives 32 at a time,
    // so the second row needs three rounds of expansion and uses only part of the last.
    Bytes okm(expected.size());
    Hkdf(FromHex(c.ikm), FromHex(c.salt),
         std::string_view(reinterpret_cast<const char*>(info.data()), info.size()), okm.data(),
         okm.size());
    EXPECT_EQ(okm, expected) << c.okm;
  }
}

TEST(Scrypt, GivesTheRfcVector) {
  Bytes key(64);
  // The 10 is the work factor as a power of two, so N is 1024, and the last argument is the
  // parallelism of 16. The RFC's other vectors have different costs.
  Scrypt("password", FromText("NaCl"), 10, key.data(), key.size(), 16);
  EXPECT_EQ(key, FromHex("fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b3731622eaf30d9"
                         "2e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640"));
}

// OpenBSD's own vectors.
TEST(BcryptPbkdf, GivesThePublishedVectors) {
  using namespace std::string_literals;
  const std::string lorem =
      "Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt "
      "ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation "
      "ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure dolor in "
      "reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. Excepteur "
      "sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est "
      "laborum.";
  const std::string hexPass = "0db3ac94b3ee53284f4a22893b3c24ae";
  const std::string hexSalt = "3a62f0f0dbcef823cfcc854856ea1028";
  // Passphrase and salt are bytes because some rows hold zeros in the middle or at the end, which
  // must count like any other byte.
  struct Vector {
    Bytes passphrase;
    Bytes salt;
    unsigned rounds;
    std::string key;
  };
  // The two rows with hexPass differ only in the length of the key, yet the short key is not the
  // start of the long one. bcrypt_pbkdf spreads its blocks over the whole output, so the length
  // asked for changes the bytes.
  const std::vector<Vector> vectors = {
      {FromText("password"), FromText("salt"), 4,
       "5bbf0cc293587f1c3635555c27796598d47e579071bf427e9d8fbe842aba34d9"},
      {FromText("password"), FromText("\0"s), 4, "c17159386d1658d139fb21d3b876506d"},
      {FromText("\0"s), FromText("salt"), 4, "6051be18c2f4f82cbf0efee5471b4bb9"},
      {FromText("password\0"s), FromText("salt\0"s), 4,
       "7410e44cf4fa07bfaac8a928b1727fac001375e7bf7384370f48efd121743050"},
      {FromText("pass\0wor"s), FromText("sa\0l"s), 4, "c2bffd9db38f6569efef4372f4de83c0"},
      {FromText("pass\0word"s), FromText("sa\0lt"s), 4, "4ba4ac3925c0e8d7f0cdb6bb1684a56f"},
      {FromText("password"), FromText("salt"), 8,
       "e1367ec5151a33faac4cc1c144cd23fa15d5548493ecc99b9b5d9c0d3b27bec7"
       "6227ea66088b849b20ab7aa478010246e74bba51723fefa9f9474d6508845e8d"},
      {FromText("password"), FromText("salt"), 42, "83b115e55c3b400895828ae572cc603e"},
      {FromText(lorem), FromText("salis\0"s), 8, "10978b07253df57f71a162eb0e8ad30a"},
      {FromHex(hexPass), FromHex(hexSalt), 8, "204438175eee7ce136c91b49a67923ff"},
      {FromHex(hexPass), FromHex(hexSalt), 8,
       "2054b9fff34e3721440334746828e9ed38de4b72e0a69adc170a13b5e8d646385ea4034ae6d26600ee2332c5"
       "ed40ad557c86e3403fbb30e4e1dc1ae06b99a071368f518d2c426651c9e7e437fd6c915b1bbfc3a4cea71491"
       "490ea7afb7dd0290a678a4f441128db1792eab2776b21eb4238e0715add4127dff44e4b3e4cc4c4f997008"
       "3f3f74bd698873fdf648844f75c9bf7f9e0c4d9e5d89a7783997492966616707611cb901de31a19726b6e0"
       "8c3a8001661f2d5c9dcc33b4aa072f90dd0b3f548d5eeba4211397e2fb062e526e1d68f46a4ce256185b4b"
       "adc2685fbe78e1c7657b59f83ab9ab80cf9318d6add1f5933f12d6f36182c8e8115f68030a1244"},
  };
  for (const Vector& v : vectors) {
    const Bytes expected = FromHex(v.key);
    // The size given here is the only word the function gets on how much to derive.
    Bytes key(expected.size());
    BcryptPbkdf(v.passphrase, v.salt, v.rounds, key);
    EXPECT_EQ(key, expected) << v.key;
  }
}

// What libgcrypt logs (as its Windows entropy gatherer does at the first draw) never reaches
// standard error: it goes to the sink the program set, or nowhere.
TEST(LibraryLog, GoesToTheSinkOrNowhereButNeverToStandardError) {
  // Static, so that the lambda below can name it without a capture. The clear makes a repeated run
  // in one process start empty.
  static std::vector<std::string> seen;
  seen.clear();
  ::testing::internal::CaptureStderr();
  SetLibraryLogSink([](std::string_view line) { seen.emplace_back(line); });
  // The sink must get the finished line: the format's argument put in and the line break taken
  // off, as the comparison below shows.
  gcry_log_debug("a note on the %s\n", "entropy");
  SetLibraryLogSink(nullptr);
  // With the sink taken away, this line must turn up neither in the list nor on standard error.
  gcry_log_debug("dropped\n");
  // Reading the captured text also ends the capture, so it has to come before the test returns.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(seen, std::vector<std::string>{"a note on the entropy"});
}

TEST(X25519, GivesTheRfcVectors) {
  std::uint8_t out[32];
  // The scalar is used as the RFC prints it, with low and high bits that X25519 has to clear or
  // set itself; a version that left them alone would miss the expected result.
  X25519(KeyFromHex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"),
         FromHex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c").data(), out);
  EXPECT_EQ(Bytes(out, out + 32),
            FromHex("c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"));
  const Key32 alice =
      KeyFromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  // The public key is the private one times the curve's base point, so this checks RecipientOf
  // against the RFC's key exchange.
  const PublicKey alicePublic = RecipientOf(alice);
  EXPECT_EQ(Bytes(alicePublic.begin(), alicePublic.end()),
            FromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
  const Key32 bob = KeyFromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  std::uint8_t shared[32];
  // Bob's private key with Alice's derived public key must give the RFC's shared secret, which
  // ties the two functions together.
  X25519(bob, alicePublic.data(), shared);
  EXPECT_EQ(Bytes(shared, shared + 32),
            FromHex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));
}

TEST(Keys, ReadTheIdentityAndRecipientOfTheFormatsExample) {
  const auto identity =
      DecodeIdentity("AGE-SECRET-KEY-1GFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPQ4EGAEX");
  ASSERT_TRUE(identity.has_value());
  // The recipient is derived from the decoded identity, so this passes only if decoding, curve
  // arithmetic and encoding all agree.
  EXPECT_EQ(EncodeRecipient(RecipientOf(*identity)),
            "age1zvkyg2lqzraa2lnjvqej32nkuu0ues2s82hzrye869xeexvn73equnujwj");
  // Identities are written in capitals and recipients in lower case, and each must come back in
  // just that form.
  EXPECT_EQ(EncodeIdentity(*identity),
            "AGE-SECRET-KEY-1GFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPQ4EGAEX");
  // The wrong kind of key, a broken checksum, and a recipient in capitals.
  EXPECT_FALSE(DecodeIdentity("age1zvkyg2lqzraa2lnjvqej32nkuu0ues2s82hzrye869xeexvn73equnujwj"));
  // Only the last character differs from the valid recipient, q for j, so it is the checksum that
  // refuses it.
  EXPECT_FALSE(DecodeRecipient("age1zvkyg2lqzraa2lnjvqej32nkuu0ues2s82hzrye869xeexvn73equnujwq"));
  EXPECT_FALSE(DecodeRecipient("AGE1ZVKYG2LQZRAA2LNJVQEJ32NKUU0UES2S82HZRYE869XEEXVN73EQUNUJWJ"));
  // An identity in lower case, valid Bech32 as it is, is refused as age refuses it, and said so.
  const std::string lower =
      "age-secret-key-1gfpyysjzgfpyysjzgfpyysjzgfpyysjzgfpyysjzgfpyysjzgfpq4egaex";
  EXPECT_FALSE(DecodeIdentity(lower));
  try {
    ParseIdentities("# created by hand\n" + lower + "\n", "me.key");
    // ADD_FAILURE records the failure without throwing, so the handler below doesn't take it for
    // the expected error.
    ADD_FAILURE() << "a lower-case identity was taken";
  } catch (const AgeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "line 2 is an identity in lower case; age takes them in upper case only "
              "(AGE-SECRET-KEY-1...)");
  }
}

// Keeps its own copy of the text, so tests can build it from temporaries. It returns 0 once the
// text is used up, and on each later call, which is how readers see the end.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string text) : text_(std::move(text)) {}
  std::size_t Read(std::uint8_t* data, std::size_t count) override {
    // at_ never passes the size, since it grows only by what was taken, so the subtraction can't
    // wrap.
    const std::size_t take = std::min(count, text_.size() - at_);
    std::copy_n(text_.data() + at_, take, data);
    at_ += take;
    return take;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// Collects what is written in a public string that can be examined at any time; nothing is held
// back, so Flush has nothing to do.
class StringSink : public ByteSink {
 public:
  void Write(const std::uint8_t* data, std::size_t count) override {
    text.append(data, data + count);
  }
  void Flush() override {}
  std::string text;
};

// The header the format's text shows as its example, MAC and all, read back as written.
TEST(Header, WritesWhatItReads) {
  FileKey fileKey;
  RandomBytes(fileKey.data(), fileKey.size());
  // The bodies are chosen for their line breaks. 32 bytes make 43 base64 characters, a short line
  // that ends the body by itself, while 48 make exactly 64, a full line; the empty body is the
  // shortest case.
  const std::vector<Stanza> stanzas = {
      {{"X25519", "XEl0dJ6y3C7KZkgmgWUicg63EyXJiwBJW8PdYJ/cYBE"}, Bytes(32, 7)},
      {{"example.com/other", "a", "b"}, Bytes(48, 9)},  // fills its line: an empty one follows
      {{"empty"}, {}}};
  StringSink sink;
  WriteHeader(sink, stanzas, fileKey);
  // One search covers both edges: the empty line after the full one, and the empty line that
  // stands for the empty body before the MAC line.
  EXPECT_NE(sink.text.find("\n\n-> empty\n\n---"), std::string::npos) << sink.text;
  // Bytes after the header show whether ReadHeader stops where it should.
  StringSource source(sink.text + "payload");
  BufferedSource buffered(source);
  const Header header = ReadHeader(buffered, "f");
  // ASSERT, because the loop indexes three stanzas.
  ASSERT_EQ(header.stanzas.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(header.stanzas[i].arguments, stanzas[i].arguments);
    EXPECT_EQ(header.stanzas[i].body, stanzas[i].body);
  }
  // The MAC is computed again over the text the reader says it covers, so a reader that altered or
  // cut that text would not match.
  EXPECT_EQ(header.mac, HeaderMac(fileKey, header.macCovered));
  std::uint8_t rest[16];
  // 16 bytes are asked for and only the 7 of "payload" remain: what was read ahead for the header
  // is neither lost nor given twice.
  EXPECT_EQ(buffered.ReadFully(rest, sizeof rest), 7u);
}

TEST(Armor, RoundTripsEveryLengthAroundALine) {
  // A line of armor holds 48 bytes as 64 characters, so the sizes lie one below, at and one above
  // one line and two; 1 and 1000 add a tiny file and a long one.
  for (std::size_t size : {1, 47, 48, 49, 95, 96, 97, 1000}) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    StringSink sink;
    ArmorSink armor(sink);
    armor.Write(bytes.data(), bytes.size());
    // Finish must follow the last Write and come before the text is read, as only then is the
    // armor complete.
    armor.Finish();
    // Whitespace before the armor in lines of its own, and any after it.
    const std::pair<std::string, std::string> arounds[] = {{"", ""}, {" \t\r\n\n", "\r\n \t"}};
    for (const auto& [before, after] : arounds) {
      StringSource source(before + sink.text + after);
      BufferedSource buffered(source);
      ArmorSource unarmored(buffered, "f");
      // The room for ten more bytes lets surplus output show up as a wrong length instead of being
      // cut off.
      Bytes read(size + 10);
      std::size_t filled = 0;
      // One Read may give fewer bytes than asked for, so they are gathered until it returns 0.
      while (std::size_t n = unarmored.Read(read.data() + filled, read.size() - filled))
        filled += n;
      read.resize(filled);
      EXPECT_EQ(read, bytes) << size;
    }
  }
}

}  // namespace
}  // namespace kelvane::age
