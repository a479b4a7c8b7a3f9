/*
 * Converts age keys to and from Bech32 text, and wraps a file key in scrypt and X25519 stanzas or
 * unwraps it again. Wrapping derives a wrap key from a passphrase or a key exchange and encrypts
 * the file key under it. Unwrapping derives the same key from the stanza's arguments and lets the
 * authentication tag tell whether it fits. The two directions must therefore use the same labels
 * and join the salt's parts in the same order, or no file would open.
 */
#include "age/keys.h"

#include <algorithm>
#include <cctype>

#include "age/age_error.h"
#include "age/base64.h"
#include "age/bech32.h"
#include "age/primitives.h"
#include "text/shown_content.h"

namespace kelvane::age {
namespace {

constexpr std::string_view kRecipientHrp = "age";
// In lowercase, as DecodeBech32 gives the prefix back, though identities are written in upper
// case.
constexpr std::string_view kIdentityHrp = "age-secret-key-";
constexpr std::string_view kScryptLabel = "age-encryption.org/v1/scrypt";
constexpr std::string_view kX25519Info = "age-encryption.org/v1/X25519";
// A fixed nonce will do because a wrap key seals one file key here: scrypt gets a new random salt
// and X25519 a new ephemeral key for each stanza.
constexpr std::array<std::uint8_t, 12> kZeroNonce{};

}  // namespace

Bytes WrapFileKey(const Key32& wrapKey, const FileKey& fileKey) {
  // 16 bytes of file key and 16 of tag make the 32 that the unwrapping functions insist on.
  Bytes body(fileKey.size() + TagSize);
  ChaChaPoly(wrapKey).Seal(kZeroNonce.data(), fileKey.data(), fileKey.size(), body.data());
  return body;
}

// Nothing means a wrong key or an altered body, which the tag cannot tell apart. The body must be
// 32 bytes, as fileKey has room for 16 after the tag is taken off; the callers here check that
// first.
std::optional<FileKey> UnwrapFileKey(const Key32& wrapKey, const Bytes& body) {
  FileKey fileKey;
  if (!ChaChaPoly(wrapKey).Open(kZeroNonce.data(), body.data(), body.size(), fileKey.data())) {
    return std::nullopt;
  }
  return fileKey;
}

std::string EncodeRecipient(const PublicKey& key) { return EncodeBech32(kRecipientHrp, key); }

std::optional<PublicKey> DecodeRecipient(std::string_view text) {
  // Text all in upper case decodes too and its prefix comes back in lowercase, so the check for
  // capitals has to look at `text` itself.
  const auto decoded = DecodeBech32(text);
  // Recipients are written in lowercase.
  if (!decoded || decoded->hrp != kRecipientHrp || decoded->bytes.size() != 32 ||
      std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return std::nullopt;
  }
  PublicKey key{};
  std::copy(decoded->bytes.begin(), decoded->bytes.end(), key.begin());
  return key;
}

std::string EncodeIdentity(const Key32& secret) {
  std::string text = EncodeBech32(kIdentityHrp, {secret.data(), secret.size()});
  // Changed only after encoding, since the checksum is computed over the lowercase form. The cast
  // to unsigned char is needed because toupper is undefined for negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  return text;
}

std::optional<Key32> DecodeIdentity(std::string_view text) {
  // Identities are written in upper case, as age writes and takes them.
  if (std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    return std::nullopt;
  }
  auto decoded = DecodeBech32(text);
  if (!decoded) return std::nullopt;
  // Set up before the length and prefix are checked, so the decoded bytes are wiped on the
  // refusals as well as on success.
  const WipeOnExit wipe(decoded->bytes);
  if (decoded->hrp != kIdentityHrp || decoded->bytes.size() != 32) return std::nullopt;
  Key32 key;
  std::copy(decoded->bytes.begin(), decoded->bytes.end(), key.data());
  return key;
}

PublicKey RecipientOf(const Key32& identity) {
  PublicKey key{};
  // A null point stands for the curve's base point, which makes the result the public key.
  X25519(identity, nullptr, key.data());
  return key;
}

// Any 32 random bytes serve as a secret, since X25519 clamps the scalar itself. X25519Stanza takes
// its ephemeral keys from here too.
Key32 NewIdentity() {
  Key32 key;
  RandomBytes(key.data(), key.size());
  return key;
}

std::vector<Key32> ParseIdentities(std::string_view text, const std::string& path) {
  std::vector<Key32> keys;
  ForEachKeyLine(text, [&](std::string_view line, std::size_t number) {
    auto key = DecodeIdentity(line);
    // DecodeIdentity gives nothing for lowercase text, so the prefix is looked at again to tell a
    // key in the wrong case from a line that is no key. Either one refuses the whole file.
    if (!key && line.starts_with(kIdentityHrp)) {
      throw AgeError("line " + std::to_string(number) +
                         " is an identity in lower case; age takes them in upper case only "
                         "(AGE-SECRET-KEY-1...)",
                     path);
    }
    if (!key) {
      throw AgeError("line " + std::to_string(number) + " is no age identity (AGE-SECRET-KEY-1...)",
                     path);
    }
    keys.push_back(*key);
  });
  if (keys.empty()) throw AgeError("the identity file holds no identity", path);
  return keys;
}

std::string IdentityFileText(const Key32& identity, const std::string& created) {
  // The public key line is derived from the same identity, so it cannot disagree with the secret
  // below it.
  std::string secret = EncodeIdentity(identity);
  std::string text = "# created: " + created +
                     "\n# public key: " + EncodeRecipient(RecipientOf(identity)) + "\n" + secret +
                     "\n";
  WipeString(secret);
  return text;
}

Stanza ScryptStanza(const FileKey& fileKey, std::string_view passphrase, int workFactor) {
  std::array<std::uint8_t, 16> salt{};
  RandomBytes(salt.data(), salt.size());
  // scrypt's salt is the label followed by the 16 random bytes, but the stanza carries only the
  // random part; UnwrapScrypt puts the label back.
  Bytes labelled(kScryptLabel.begin(), kScryptLabel.end());
  labelled.insert(labelled.end(), salt.begin(), salt.end());
  Key32 wrapKey;
  // The work factor is the base-2 logarithm of scrypt's cost, so 18 means 262,144 and each step up
  // doubles the work.
  Scrypt(passphrase, labelled, workFactor, wrapKey.data(), wrapKey.size());
  return {{"scrypt", EncodeBase64(salt), std::to_string(workFactor)},
          WrapFileKey(wrapKey, fileKey)};
}

Stanza X25519Stanza(const FileKey& fileKey, const PublicKey& recipient) {
  // New for each stanza. Only its public half is written; the recipient repeats the exchange with
  // that and their own secret.
  const Key32 ephemeral = NewIdentity();
  const PublicKey share = RecipientOf(ephemeral);
  Key32 shared;
  X25519(ephemeral, recipient.data(), shared.data());
  // The sender's share first, then the recipient's key; UnwrapX25519 joins them in the same order.
  Bytes salt(share.begin(), share.end());
  salt.insert(salt.end(), recipient.begin(), recipient.end());
  Key32 wrapKey;
  Hkdf({shared.data(), shared.size()}, salt, kX25519Info, wrapKey);
  return {{"X25519", EncodeBase64(share)}, WrapFileKey(wrapKey, fileKey)};
}

bool HasScryptStanza(const Header& header) {
  // Needs at least one argument in each stanza, which ReadHeader ensures.
  return std::any_of(header.stanzas.begin(), header.stanzas.end(),
                     [](const Stanza& s) { return s.arguments[0] == "scrypt"; });
}

std::optional<FileKey> UnwrapScrypt(const Header& header, std::string_view passphrase,
                                    const std::string& path) {
  if (!HasScryptStanza(header)) {
    throw AgeError("the file is encrypted to recipients, not with a passphrase; give an identity",
                   path);
  }
  // This also refuses two scrypt stanzas, so the one read below is the scrypt stanza.
  if (header.stanzas.size() != 1) {
    throw AgeError("not a valid age file: a scrypt stanza beside other stanzas", path);
  }
  const Stanza& stanza = header.stanzas[0];
  const auto malformed = [&] {
    return AgeError("not a valid age file: a malformed scrypt stanza", path);
  };
  if (stanza.arguments.size() != 3) throw malformed();
  const auto salt = DecodeBase64(stanza.arguments[1]);
  if (!salt || salt->size() != 16) throw malformed();
  const std::string& factor = stanza.arguments[2];
  // Takes one or two digits with no leading zero: "18" passes, while "07", "+9" and "100" are
  // malformed. It also means stoi can neither throw nor overflow.
  if (factor.empty() || factor[0] == '0' || factor.size() > 2 ||
      !std::all_of(factor.begin(), factor.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw malformed();
  }
  const int workFactor = std::stoi(factor);
  // Must come before Scrypt runs: the number is read from the file before any MAC check, and a
  // large one would cost great time and memory.
  if (workFactor > MaxWorkFactor) {
    throw AgeError("the file asks for a scrypt work factor of " + ShownContent(factor) +
                       ", above the " + std::to_string(MaxWorkFactor) + " this program allows",
                   path);
  }
  if (stanza.body.size() != 32) throw malformed();
  Bytes labelled(kScryptLabel.begin(), kScryptLabel.end());
  labelled.insert(labelled.end(), salt->begin(), salt->end());
  Key32 wrapKey;
  Scrypt(passphrase, labelled, workFactor, wrapKey.data(), wrapKey.size());
  return UnwrapFileKey(wrapKey, stanza.body);
}

std::optional<FileKey> UnwrapX25519(const Header& header, const std::vector<Key32>& identities,
                                    const std::string& path) {
  if (HasScryptStanza(header)) {
    throw AgeError("the file is encrypted with a passphrase, not to an identity", path);
  }
  // Worked out once for each identity, because the salt needs the public key for each stanza
  // tried.
  std::vector<PublicKey> recipients;
  for (const Key32& identity : identities) recipients.push_back(RecipientOf(identity));
  for (const Stanza& stanza : header.stanzas) {
    // Other kinds are passed over without an error, which leaves the SSH stanzas to Unwrap.
    if (stanza.arguments[0] != "X25519") continue;
    const auto share =
        stanza.arguments.size() == 2 ? DecodeBase64(stanza.arguments[1]) : std::nullopt;
    if (!share || share->size() != 32 || stanza.body.size() != 32) {
      throw AgeError("not a valid age file: a malformed X25519 stanza", path);
    }
    // The stanza does not say whom it is for, so each identity is tried: two stanzas and three
    // identities can take six exchanges.
    for (std::size_t i = 0; i < identities.size(); ++i) {
      Key32 shared;
      X25519(identities[i], share->data(), shared.data());
      const std::array<std::uint8_t, 32> zeros{};
      // A low-order share gives this result whatever the identity, so the wrap key would depend on
      // nothing secret. The file is refused even if another stanza could be opened.
      if (EqualInConstantTime({shared.data(), shared.size()}, zeros)) {
        throw AgeError("not a valid age file: an X25519 stanza with a low-order share", path);
      }
      Bytes salt(*share);
      salt.insert(salt.end(), recipients[i].begin(), recipients[i].end());
      Key32 wrapKey;
      Hkdf({shared.data(), shared.size()}, salt, kX25519Info, wrapKey);
      if (auto fileKey = UnwrapFileKey(wrapKey, stanza.body)) return fileKey;
    }
  }
  // No match is not an error here, so Unwrap can go on to the SSH keys.
  return std::nullopt;
}

}  // namespace kelvane::age
