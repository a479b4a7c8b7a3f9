#include "age/primitives.h"

#include <gcrypt.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/secrets.h"

namespace kelvane::age {
namespace {

void Check(gcry_error_t error, const char* what) {
  if (error != 0) {
    throw std::runtime_error(std::string(what) + ": " + gcry_strerror(error));
  }
}

std::atomic<LibraryLogSink> logSink = nullptr;

[[gnu::format(printf, 3, 0)]] void OnLibraryLog(void*, int, const char* format, va_list arguments) {
  const LibraryLogSink sink = logSink.load();
  if (sink == nullptr) return;
  va_list measured;
  va_copy(measured, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, measured);
  va_end(measured);
  if (size <= 0) return;
  std::string line(static_cast<std::size_t>(size) + 1, '\0');
  std::vsnprintf(line.data(), line.size(), format, arguments);
  line.resize(static_cast<std::size_t>(size));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty()) sink(line);
}

// Once, before the first call into the library, with its log handler set before anything could
// log. Its secure memory is left off: it cannot be locked without privileges, and the process
// already keeps its memory out of core dumps.
void Initialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    gcry_set_log_handler(OnLibraryLog, nullptr);
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
      throw std::runtime_error("libgcrypt is older than the one the program was built with");
    }
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

gcry_cipher_hd_t Handle(void* handle) { return static_cast<gcry_cipher_hd_t>(handle); }

}  // namespace

void SetLibraryLogSink(LibraryLogSink sink) {
  logSink = sink;
  Initialize();
}

void RandomBytes(std::uint8_t* data, std::size_t size) {
  Initialize();
  gcry_randomize(data, size, GCRY_VERY_STRONG_RANDOM);
}

Digest HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Initialize();
  gcry_mac_hd_t mac = nullptr;
  Check(gcry_mac_open(&mac, GCRY_MAC_HMAC_SHA256, 0, nullptr), "HMAC");
  Digest digest{};
  size_t length = digest.size();
  const gcry_error_t error = [&] {
    if (gcry_error_t e = gcry_mac_setkey(mac, key.data(), key.size())) return e;
    if (gcry_error_t e = gcry_mac_write(mac, data.data(), data.size())) return e;
    return gcry_mac_read(mac, digest.data(), &length);
  }();
  gcry_mac_close(mac);
  Check(error, "HMAC");
  return digest;
}

void Hkdf(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
          std::string_view info, std::uint8_t* out, std::size_t length) {
  if (length > 255 * 32) throw std::invalid_argument("HKDF output too long");
  // An empty salt stands for a key of zeros as long as the hash.
  const Digest zeros{};
  Digest prk = HmacSha256(salt.empty() ? std::span<const std::uint8_t>(zeros) : salt, ikm);
  Bytes block;
  Digest previous{};
  std::size_t done = 0;
  for (std::uint8_t counter = 1; done < length; ++counter) {
    block.clear();
    if (counter > 1) block.insert(block.end(), previous.begin(), previous.end());
    block.insert(block.end(), info.begin(), info.end());
    block.push_back(counter);
    previous = HmacSha256(prk, block);
    const std::size_t take = std::min(previous.size(), length - done);
    std::copy_n(previous.begin(), take, out + done);
    done += take;
  }
  WipeMemory(prk.data(), prk.size());
  WipeMemory(previous.data(), previous.size());
  WipeMemory(block.data(), block.size());
}

void Scrypt(std::string_view passphrase, std::span<const std::uint8_t> salt, int logN,
            std::uint8_t* out, std::size_t length, int parallel) {
  Initialize();
  // libgcrypt's scrypt takes N as the sub-algorithm and p as the iterations; r is 8.
  Check(
      gcry_kdf_derive(passphrase.data(), passphrase.size(), GCRY_KDF_SCRYPT, 1 << logN, salt.data(),
                      salt.size(), static_cast<unsigned long>(parallel), length, out),
      "scrypt");
}

void X25519(const Key32& scalar, const std::uint8_t* point, std::uint8_t out[32]) {
  Initialize();
  Check(gcry_ecc_mul_point(GCRY_ECC_CURVE25519, out, scalar.data(), point), "X25519");
}

bool EqualInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

ChaChaPoly::ChaChaPoly(const Key32& key) {
  Initialize();
  gcry_cipher_hd_t handle = nullptr;
  Check(gcry_cipher_open(&handle, GCRY_CIPHER_CHACHA20, GCRY_CIPHER_MODE_POLY1305, 0),
        "ChaCha20-Poly1305");
  handle_ = handle;
  Check(gcry_cipher_setkey(handle, key.data(), key.size()), "ChaCha20-Poly1305");
}

ChaChaPoly::~ChaChaPoly() {
  // Closing wipes the library's copy of the key.
  gcry_cipher_close(Handle(handle_));
}

void ChaChaPoly::Seal(const std::uint8_t nonce[12], const std::uint8_t* plain, std::size_t size,
                      std::uint8_t* out) {
  gcry_cipher_hd_t handle = Handle(handle_);
  Check(gcry_cipher_reset(handle), "ChaCha20-Poly1305");
  Check(gcry_cipher_setiv(handle, nonce, 12), "ChaCha20-Poly1305");
  Check(gcry_cipher_encrypt(handle, out, size, plain, size), "ChaCha20-Poly1305");
  Check(gcry_cipher_gettag(handle, out + size, TagSize), "ChaCha20-Poly1305");
}

bool ChaChaPoly::Open(const std::uint8_t nonce[12], const std::uint8_t* sealed, std::size_t size,
                      std::uint8_t* out) {
  if (size < TagSize) return false;
  const std::size_t plainSize = size - TagSize;
  gcry_cipher_hd_t handle = Handle(handle_);
  Check(gcry_cipher_reset(handle), "ChaCha20-Poly1305");
  Check(gcry_cipher_setiv(handle, nonce, 12), "ChaCha20-Poly1305");
  Check(gcry_cipher_decrypt(handle, out, plainSize, sealed, plainSize), "ChaCha20-Poly1305");
  const gcry_error_t tag = gcry_cipher_checktag(handle, sealed + plainSize, TagSize);
  if (gcry_err_code(tag) == GPG_ERR_CHECKSUM) {
    WipeMemory(out, plainSize);
    return false;
  }
  Check(tag, "ChaCha20-Poly1305");
  return true;
}

}  // namespace kelvane::age
