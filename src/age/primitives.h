#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "age/secret.h"

// What libgcrypt gives, in the shapes the format needs, and HKDF, which it lacks.
namespace kelvane::age {

using Bytes = std::vector<std::uint8_t>;
using Digest = std::array<std::uint8_t, 32>;

inline constexpr std::size_t TagSize = 16;

// libgcrypt's own log lines (its Windows entropy gatherer notes how to make its statistics better
// at every first draw): never written by the library itself, but handed to the sink, or dropped
// without one. Its errors come back as errors of the calls all the same.
using LibraryLogSink = void (*)(std::string_view line);
void SetLibraryLogSink(LibraryLogSink sink);

// Strong random bytes.
void RandomBytes(std::uint8_t* data, std::size_t size);

Digest HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

// HKDF-SHA-256 (RFC 5869): extract with `salt`, expand with `info` to `length` bytes (at most
// 255 * 32). The result is the caller's to wipe.
void Hkdf(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
          std::string_view info, std::uint8_t* out, std::size_t length);
inline void Hkdf(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                 std::string_view info, Key32& out) {
  Hkdf(ikm, salt, info, out.data(), out.size());
}

// scrypt with N = 2^logN, r = 8 and p = `parallel`, into `out`.
void Scrypt(std::string_view passphrase, std::span<const std::uint8_t> salt, int logN,
            std::uint8_t* out, std::size_t length, int parallel = 1);

// X25519 (RFC 7748): `scalar` times `point`, or times the base point when `point` is null.
void X25519(const Key32& scalar, const std::uint8_t* point, std::uint8_t out[32]);

// Whether two byte strings are equal, in time that does not depend on where they differ.
bool EqualInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// ChaCha20-Poly1305 (RFC 7539) under one key, for many messages.
class ChaChaPoly {
 public:
  explicit ChaChaPoly(const Key32& key);
  ~ChaChaPoly();
  ChaChaPoly(const ChaChaPoly&) = delete;
  ChaChaPoly& operator=(const ChaChaPoly&) = delete;

  // `out` gets `size` + TagSize bytes.
  void Seal(const std::uint8_t nonce[12], const std::uint8_t* plain, std::size_t size,
            std::uint8_t* out);
  // `out` gets `size` - TagSize bytes; false, with `out` wiped, when the tag does not match.
  bool Open(const std::uint8_t nonce[12], const std::uint8_t* sealed, std::size_t size,
            std::uint8_t* out);

 private:
  void* handle_ = nullptr;
};

using Digest512 = std::array<std::uint8_t, 64>;

// Makes the library ready, once; every function here calls it first.
void InitializeLibrary();

Digest Sha256(std::span<const std::uint8_t> data);
// The caller wipes what holds a secret.
Digest512 Sha512(std::span<const std::uint8_t> data);

// AES as OpenSSH seals its private keys: CTR, CBC (whole blocks), or GCM (with a 16-byte tag,
// checked) under a key of 16, 24 or 32 bytes. Decrypts `data` in place; false when the tag does
// not match (the data then wiped).
enum class AesMode { Ctr, Cbc, Gcm };
bool AesDecrypt(AesMode mode, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                std::span<std::uint8_t> data, const std::uint8_t* tag = nullptr);

// An RSA key's numbers, big-endian without sign; the private ones empty in a public key.
struct RsaKey {
  Bytes n, e, d, p, q;
  ~RsaKey();
  RsaKey() = default;
  RsaKey(const RsaKey&) = default;
  RsaKey& operator=(const RsaKey&) = default;
};
// The modulus' length in bits.
unsigned RsaBits(const RsaKey& key);
// RSA-OAEP with SHA-256 and the label: as many bytes as the modulus.
Bytes RsaOaepEncrypt(const RsaKey& key, std::string_view label,
                     std::span<const std::uint8_t> message);
// Nothing when the text does not open under the key. The caller wipes the result.
std::optional<Bytes> RsaOaepDecrypt(const RsaKey& key, std::string_view label,
                                    std::span<const std::uint8_t> ciphertext);

// The X25519 (Montgomery) form of an Ed25519 public key, u = (1 + y) / (1 - y); nothing for bytes
// that are no point of the curve.
std::optional<std::array<std::uint8_t, 32>> Ed25519ToX25519(std::span<const std::uint8_t, 32> key);

}  // namespace kelvane::age
