#include "age/ssh_keys.h"

#include <algorithm>
#include <array>

#include "age/age_error.h"
#include "age/base64.h"
#include "age/bcrypt_pbkdf.h"
#include "age/keys.h"
#include "platform/secrets.h"

namespace kelvane::age {
namespace {

constexpr std::string_view kEd25519 = "ssh-ed25519";
constexpr std::string_view kRsa = "ssh-rsa";
constexpr std::string_view kEd25519Label = "age-encryption.org/v1/ssh-ed25519";
constexpr std::string_view kRsaLabel = "age-encryption.org/v1/ssh-rsa";
constexpr std::string_view kOpenSshBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kOpenSshEnd = "-----END OPENSSH PRIVATE KEY-----";
constexpr std::string_view kRsaBegin = "-----BEGIN RSA PRIVATE KEY-----";
constexpr std::string_view kRsaEnd = "-----END RSA PRIVATE KEY-----";
constexpr std::string_view kPkcs8Begin = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kPkcs8End = "-----END PRIVATE KEY-----";
constexpr std::string_view kMagic{"openssh-key-v1\0", 15};

AgeError MalformedKey(const std::string& path) {
  return AgeError("the SSH private key is malformed", path);
}

using View = std::span<const std::uint8_t>;

std::string_view Text(View bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
View BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// SSH's wire form (RFC 4251): big-endian lengths before strings and MPIs.
class WireReader {
 public:
  explicit WireReader(View bytes) : bytes_(bytes) {}
  std::optional<std::uint32_t> U32() {
    if (bytes_.size() < 4) return std::nullopt;
    const std::uint32_t value = std::uint32_t{bytes_[0]} << 24 | std::uint32_t{bytes_[1]} << 16 |
                                std::uint32_t{bytes_[2]} << 8 | bytes_[3];
    bytes_ = bytes_.subspan(4);
    return value;
  }
  std::optional<View> String() {
    const auto length = U32();
    if (!length || *length > bytes_.size()) return std::nullopt;
    const View value = bytes_.first(*length);
    bytes_ = bytes_.subspan(*length);
    return value;
  }
  // An MPI as an unsigned number, without leading zeros; nothing for a negative one.
  std::optional<Bytes> Unsigned() {
    auto value = String();
    if (!value || (!value->empty() && ((*value)[0] & 0x80) != 0)) return std::nullopt;
    while (!value->empty() && (*value)[0] == 0) *value = value->subspan(1);
    return Bytes(value->begin(), value->end());
  }
  View Rest() const { return bytes_; }
  bool AtEnd() const { return bytes_.empty(); }

 private:
  View bytes_;
};

void AppendString(Bytes& out, View value) {
  const auto size = static_cast<std::uint32_t>(value.size());
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(size >> shift));
  out.insert(out.end(), value.begin(), value.end());
}
void AppendMpi(Bytes& out, const Bytes& value) {
  Bytes signed_;
  if (!value.empty() && (value[0] & 0x80) != 0) signed_.push_back(0);
  signed_.insert(signed_.end(), value.begin(), value.end());
  AppendString(out, signed_);
}

Bytes RsaWire(const RsaKey& key) {
  Bytes wire;
  AppendString(wire, BytesOf(kRsa));
  AppendMpi(wire, key.e);
  AppendMpi(wire, key.n);
  return wire;
}

std::string Tag(const Bytes& wire) {
  const Digest digest = Sha256(wire);
  return EncodeBase64(View(digest).first(4));
}

AgeError Refused(std::string_view type) {
  return AgeError("an SSH key of type " + std::string(type) +
                  ", which age does not take (only ssh-ed25519 and ssh-rsa)");
}

// What is between the armor's lines, decoded; nothing when it does not decode.
std::optional<Bytes> Dearmored(std::string_view text, std::string_view begin, std::string_view end,
                               bool& hasHeaders) {
  std::size_t start = text.find(begin);
  const std::size_t stop = text.find(end);
  if (start == std::string_view::npos || stop == std::string_view::npos || stop < start) {
    return std::nullopt;
  }
  std::string joined;
  hasHeaders = false;
  for (std::string_view rest = text.substr(start + begin.size(), stop - start - begin.size());
       !rest.empty();) {
    const std::size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.find(':') != std::string_view::npos) hasHeaders = true;
    joined += line;
  }
  auto decoded = DecodeBase64(joined, true);
  WipeString(joined);
  return decoded;
}

// DER, as far as a PKCS #1 or PKCS #8 RSA key needs it.
class DerReader {
 public:
  explicit DerReader(View bytes) : bytes_(bytes) {}
  std::optional<View> Take(std::uint8_t tag) {
    if (bytes_.size() < 2 || bytes_[0] != tag) return std::nullopt;
    std::size_t length = bytes_[1];
    std::size_t at = 2;
    if (length & 0x80) {
      const std::size_t count = length & 0x7f;
      if (count == 0 || count > 4 || bytes_.size() < 2 + count) return std::nullopt;
      length = 0;
      for (std::size_t i = 0; i < count; ++i) length = length << 8 | bytes_[2 + i];
      at += count;
    }
    if (bytes_.size() - at < length) return std::nullopt;
    const View value = bytes_.subspan(at, length);
    bytes_ = bytes_.subspan(at + length);
    return value;
  }
  std::optional<Bytes> Integer() {
    auto value = Take(0x02);
    if (!value || value->empty() || ((*value)[0] & 0x80) != 0) return std::nullopt;
    while (!value->empty() && (*value)[0] == 0) *value = value->subspan(1);
    return Bytes(value->begin(), value->end());
  }

 private:
  View bytes_;
};

std::optional<RsaKey> Pkcs1(View der) {
  DerReader outer(der);
  const auto sequence = outer.Take(0x30);
  if (!sequence) return std::nullopt;
  DerReader fields(*sequence);
  const auto version = fields.Integer();
  RsaKey key;
  for (Bytes* field : {&key.n, &key.e, &key.d, &key.p, &key.q}) {
    auto value = fields.Integer();
    if (!value) return std::nullopt;
    *field = std::move(*value);
  }
  if (!version || !version->empty()) return std::nullopt;
  return key;
}

std::optional<RsaKey> Pkcs8(View der) {
  // rsaEncryption, 1.2.840.113549.1.1.1
  static constexpr std::array<std::uint8_t, 9> kRsaOid = {0x2a, 0x86, 0x48, 0x86, 0xf7,
                                                          0x0d, 0x01, 0x01, 0x01};
  DerReader outer(der);
  const auto sequence = outer.Take(0x30);
  if (!sequence) return std::nullopt;
  DerReader fields(*sequence);
  const auto version = fields.Integer();
  const auto algorithm = fields.Take(0x30);
  if (!version || !algorithm) return std::nullopt;
  DerReader algorithmFields(*algorithm);
  const auto oid = algorithmFields.Take(0x06);
  if (!oid || !std::equal(oid->begin(), oid->end(), kRsaOid.begin(), kRsaOid.end())) {
    return std::nullopt;
  }
  const auto inner = fields.Take(0x04);
  if (!inner) return std::nullopt;
  return Pkcs1(*inner);
}

struct CipherInfo {
  std::string_view name;
  std::size_t keySize;
  std::size_t ivSize;
  std::size_t blockSize;
  AesMode mode;
};
constexpr std::array<CipherInfo, 8> kCiphers = {{
    {"aes128-ctr", 16, 16, 16, AesMode::Ctr},
    {"aes192-ctr", 24, 16, 16, AesMode::Ctr},
    {"aes256-ctr", 32, 16, 16, AesMode::Ctr},
    {"aes128-cbc", 16, 16, 16, AesMode::Cbc},
    {"aes192-cbc", 24, 16, 16, AesMode::Cbc},
    {"aes256-cbc", 32, 16, 16, AesMode::Cbc},
    {"aes128-gcm@openssh.com", 16, 12, 16, AesMode::Gcm},
    {"aes256-gcm@openssh.com", 32, 12, 16, AesMode::Gcm},
}};
constexpr std::size_t kGcmTag = 16;

// The parts of an OpenSSH key file (PROTOCOL.key) before its private keys.
struct OpenSshFile {
  std::string_view cipher;
  std::string_view kdf;
  View kdfOptions;
  View publicKey;
  View privateKeys;
  View rest;  // a GCM tag follows the private keys
};

std::optional<OpenSshFile> ParseOpenSshFile(View bytes) {
  if (bytes.size() < kMagic.size() || Text(bytes.first(kMagic.size())) != kMagic) {
    return std::nullopt;
  }
  WireReader reader(bytes.subspan(kMagic.size()));
  OpenSshFile file;
  const auto cipher = reader.String();
  const auto kdf = reader.String();
  const auto options = reader.String();
  const auto count = reader.U32();
  const auto publicKey = reader.String();
  const auto privateKeys = reader.String();
  if (!cipher || !kdf || !options || count != 1u || !publicKey || !privateKeys) return std::nullopt;
  file.cipher = Text(*cipher);
  file.kdf = Text(*kdf);
  file.kdfOptions = *options;
  file.publicKey = *publicKey;
  file.privateKeys = *privateKeys;
  file.rest = reader.Rest();
  return file;
}

// Reads the private part into the identity: false when its two check numbers differ (a wrong
// passphrase). Throws for a key of another type, or one that breaks the format.
bool ReadPrivateKeys(View block, SshIdentity& identity) {
  WireReader reader(block);
  const auto check1 = reader.U32();
  const auto check2 = reader.U32();
  if (!check1 || !check2) throw MalformedKey(identity.path);
  if (*check1 != *check2) return false;
  const auto malformed = [&] { return MalformedKey(identity.path); };
  const auto type = reader.String();
  if (!type) throw malformed();
  if (Text(*type) == kEd25519) {
    const auto publicKey = reader.String();
    const auto secret = reader.String();
    if (!publicKey || !secret || publicKey->size() != 32 || secret->size() != 64) throw malformed();
    Bytes wire;
    AppendString(wire, BytesOf(kEd25519));
    AppendString(wire, *publicKey);
    if (wire != identity.wire) throw malformed();
    // The X25519 secret of an Ed25519 key: SHA-512 of its seed, the first half (X25519 clamps).
    Digest512 hash = Sha512(secret->first(32));
    std::copy_n(hash.begin(), 32, identity.x25519.data());
    WipeMemory(hash.data(), hash.size());
    identity.x25519Public = RecipientOf(identity.x25519);
  } else if (Text(*type) == kRsa) {
    Bytes iqmp;
    for (Bytes* field : {&identity.rsa.n, &identity.rsa.e, &identity.rsa.d, &iqmp, &identity.rsa.p,
                         &identity.rsa.q}) {
      auto value = reader.Unsigned();
      if (!value) throw malformed();
      *field = std::move(*value);
    }
    WipeMemory(iqmp.data(), iqmp.size());
    if (RsaWire(identity.rsa) != identity.wire) throw malformed();
  } else {
    throw AgeError(Refused(Text(*type)).what(), identity.path);
  }
  identity.sealed = false;
  WipeMemory(identity.sealedFile.data(), identity.sealedFile.size());
  identity.sealedFile.clear();
  return true;
}

}  // namespace

SshIdentity::~SshIdentity() { WipeMemory(sealedFile.data(), sealedFile.size()); }

bool LooksLikeSshPublicKey(std::string_view line) {
  return line.starts_with("ssh-") || line.starts_with("ecdsa-sha2-") || line.starts_with("sk-");
}

Bytes ParseSshPublicKey(std::string_view line) {
  const std::size_t space = line.find(' ');
  const std::string_view type = line.substr(0, space);
  if (type != kEd25519 && type != kRsa) throw Refused(type);
  const auto malformed = [&] { return AgeError("a malformed " + std::string(type) + " key"); };
  if (space == std::string_view::npos) throw malformed();
  std::string_view encoded = line.substr(space + 1);
  encoded = encoded.substr(0, encoded.find(' '));
  const auto wire = DecodeBase64(encoded, true);
  if (!wire) throw malformed();
  WireReader reader(*wire);
  const auto inner = reader.String();
  if (!inner || Text(*inner) != type) throw malformed();
  if (type == kEd25519) {
    const auto key = reader.String();
    if (!key || key->size() != 32 || !reader.AtEnd() ||
        !Ed25519ToX25519(std::span<const std::uint8_t, 32>(key->data(), 32))) {
      throw malformed();
    }
  } else {
    RsaKey key;
    auto e = reader.Unsigned();
    auto n = reader.Unsigned();
    if (!e || !n || n->empty() || e->empty() || !reader.AtEnd()) throw malformed();
    key.n = std::move(*n);
    const unsigned bits = RsaBits(key);
    if (bits < SmallestRsaBits) {
      throw AgeError("an RSA key of " + std::to_string(bits) + " bits; age takes RSA keys of " +
                     std::to_string(SmallestRsaBits) + " bits or more");
    }
  }
  return *wire;
}

std::string SshPublicKeyText(const Bytes& wire) {
  return SshKeyType(wire) + " " + EncodeBase64(wire, true);
}

std::string SshKeyType(const Bytes& wire) {
  WireReader reader(wire);
  const auto type = reader.String();
  return type ? std::string(Text(*type)) : std::string();
}

Stanza SshStanza(const Bytes& wire, const FileKey& fileKey) {
  WireReader reader(wire);
  const auto type = reader.String();
  if (Text(*type) == kRsa) {
    RsaKey key;
    key.e = *reader.Unsigned();
    key.n = *reader.Unsigned();
    return {{std::string(kRsa), Tag(wire)},
            RsaOaepEncrypt(key, kRsaLabel, View(fileKey.data(), fileKey.size()))};
  }
  const View edKey = *reader.String();
  const PublicKey recipient = *Ed25519ToX25519(std::span<const std::uint8_t, 32>(edKey.data(), 32));
  const Key32 ephemeral = NewIdentity();
  const PublicKey share = RecipientOf(ephemeral);
  Key32 shared;
  X25519(ephemeral, recipient.data(), shared.data());
  // The tweak binds the secret to the whole SSH key.
  Key32 tweak;
  Hkdf({}, wire, kEd25519Label, tweak);
  Key32 tweaked;
  X25519(tweak, shared.data(), tweaked.data());
  Bytes salt(share.begin(), share.end());
  salt.insert(salt.end(), recipient.begin(), recipient.end());
  Key32 wrapKey;
  Hkdf({tweaked.data(), tweaked.size()}, salt, kEd25519Label, wrapKey);
  return {{std::string(kEd25519), Tag(wire), EncodeBase64(share)}, WrapFileKey(wrapKey, fileKey)};
}

bool IsSshPrivateKeyFile(std::string_view text) {
  return text.find(kOpenSshBegin) != std::string_view::npos ||
         text.find(kRsaBegin) != std::string_view::npos ||
         text.find(kPkcs8Begin) != std::string_view::npos;
}

bool IsSshPublicKeyFile(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && LooksLikeSshPublicKey(text.substr(start));
}

SshIdentity ReadSshIdentity(std::string_view text, const std::string& path) {
  SshIdentity identity;
  identity.path = path;
  const auto malformed = [&] { return MalformedKey(path); };
  bool headers = false;
  if (text.find(kOpenSshBegin) != std::string_view::npos) {
    auto decoded = Dearmored(text, kOpenSshBegin, kOpenSshEnd, headers);
    if (!decoded) throw malformed();
    const WipeOnExit wipe(*decoded);
    const auto file = ParseOpenSshFile(*decoded);
    if (!file) throw malformed();
    identity.wire.assign(file->publicKey.begin(), file->publicKey.end());
    const std::string type = SshKeyType(identity.wire);
    if (type != kEd25519 && type != kRsa) throw AgeError(Refused(type).what(), path);
    if (file->cipher == "none") {
      if (!ReadPrivateKeys(file->privateKeys, identity)) throw malformed();
      return identity;
    }
    const bool known = std::any_of(kCiphers.begin(), kCiphers.end(),
                                   [&](const CipherInfo& c) { return c.name == file->cipher; });
    if (!known || file->kdf != "bcrypt") {
      throw AgeError("the SSH key is sealed with " + std::string(file->cipher) + " and " +
                         std::string(file->kdf) +
                         ", which this program cannot open; ssh-keygen -p can seal it anew",
                     path);
    }
    identity.sealed = true;
    identity.sealedFile = *decoded;
    return identity;
  }
  const bool pkcs1 = text.find(kRsaBegin) != std::string_view::npos;
  auto der = pkcs1 ? Dearmored(text, kRsaBegin, kRsaEnd, headers)
                   : Dearmored(text, kPkcs8Begin, kPkcs8End, headers);
  if (headers) {
    throw AgeError(
        "the PEM key is sealed with a passphrase, which this program cannot open; ssh-keygen -p "
        "can seal it anew in OpenSSH's own form",
        path);
  }
  if (!der) throw malformed();
  const WipeOnExit wipe(*der);
  auto key = pkcs1 ? Pkcs1(*der) : Pkcs8(*der);
  if (!key) throw malformed();
  identity.rsa = std::move(*key);
  identity.wire = RsaWire(identity.rsa);
  return identity;
}

bool OpenSshIdentity(SshIdentity& identity, std::string_view passphrase) {
  const auto file = ParseOpenSshFile(identity.sealedFile);
  const auto malformed = [&] { return MalformedKey(identity.path); };
  if (!file) throw malformed();
  const CipherInfo& cipher =
      *std::find_if(kCiphers.begin(), kCiphers.end(),
                    [&](const CipherInfo& c) { return c.name == file->cipher; });
  WireReader options(file->kdfOptions);
  const auto salt = options.String();
  const auto rounds = options.U32();
  if (!salt || !rounds || *rounds == 0 || file->privateKeys.size() % cipher.blockSize != 0 ||
      (cipher.mode == AesMode::Gcm && file->rest.size() < kGcmTag)) {
    throw malformed();
  }
  Bytes keyAndIv(cipher.keySize + cipher.ivSize);
  const WipeOnExit wipeKey(keyAndIv);
  BcryptPbkdf(BytesOf(passphrase), *salt, *rounds, keyAndIv);
  Bytes block(file->privateKeys.begin(), file->privateKeys.end());
  const WipeOnExit wipeBlock(block);
  const View key = View(keyAndIv).first(cipher.keySize);
  const View iv = View(keyAndIv).subspan(cipher.keySize);
  if (!AesDecrypt(cipher.mode, key, iv, block,
                  cipher.mode == AesMode::Gcm ? file->rest.data() : nullptr)) {
    return false;
  }
  return ReadPrivateKeys(block, identity);
}

bool IsStanzaFor(const Stanza& stanza, const SshIdentity& identity, const std::string& path) {
  const std::string type = SshKeyType(identity.wire);
  if (stanza.arguments[0] != type) return false;
  const std::size_t arguments = type == kEd25519 ? 3 : 2;
  const auto tag =
      stanza.arguments.size() == arguments ? DecodeBase64(stanza.arguments[1]) : std::nullopt;
  if (!tag || tag->size() != 4) {
    throw AgeError("not a valid age file: a malformed " + type + " stanza", path);
  }
  return stanza.arguments[1] == Tag(identity.wire);
}

std::optional<FileKey> UnwrapSsh(const Stanza& stanza, const SshIdentity& identity,
                                 const std::string& path) {
  if (SshKeyType(identity.wire) == kRsa) {
    auto opened = RsaOaepDecrypt(identity.rsa, kRsaLabel, stanza.body);
    if (!opened || opened->size() != FileKey::size()) {
      if (opened) WipeMemory(opened->data(), opened->size());
      throw AgeError("not a valid age file: the ssh-rsa stanza for the key does not open", path);
    }
    FileKey fileKey;
    std::copy(opened->begin(), opened->end(), fileKey.data());
    WipeMemory(opened->data(), opened->size());
    return fileKey;
  }
  const auto share = DecodeBase64(stanza.arguments[2]);
  if (!share || share->size() != 32 || stanza.body.size() != 32) {
    throw AgeError("not a valid age file: a malformed ssh-ed25519 stanza", path);
  }
  Key32 shared;
  X25519(identity.x25519, share->data(), shared.data());
  const std::array<std::uint8_t, 32> zeros{};
  if (EqualInConstantTime({shared.data(), shared.size()}, zeros)) {
    throw AgeError("not a valid age file: an ssh-ed25519 stanza with a low-order share", path);
  }
  Key32 tweak;
  Hkdf({}, identity.wire, kEd25519Label, tweak);
  Key32 tweaked;
  X25519(tweak, shared.data(), tweaked.data());
  Bytes salt(*share);
  salt.insert(salt.end(), identity.x25519Public.begin(), identity.x25519Public.end());
  Key32 wrapKey;
  Hkdf({tweaked.data(), tweaked.size()}, salt, kEd25519Label, wrapKey);
  return UnwrapFileKey(wrapKey, stanza.body);
}

}  // namespace kelvane::age
