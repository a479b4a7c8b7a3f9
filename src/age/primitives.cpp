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
void Initialize() { InitializeLibrary(); }

gcry_cipher_hd_t Handle(void* handle) { return static_cast<gcry_cipher_hd_t>(handle); }

// An MPI that frees itself.
struct Mpi {
  gcry_mpi_t value = nullptr;
  Mpi() : value(gcry_mpi_snew(256)) {}
  explicit Mpi(std::span<const std::uint8_t> bigEndian) {
    Check(gcry_mpi_scan(&value, GCRYMPI_FMT_USG, bigEndian.data(), bigEndian.size(), nullptr),
          "MPI");
  }
  explicit Mpi(unsigned long small) : value(gcry_mpi_set_ui(nullptr, small)) {}
  ~Mpi() { gcry_mpi_release(value); }
  Mpi(const Mpi&) = delete;
  Mpi& operator=(const Mpi&) = delete;
  operator gcry_mpi_t() const { return value; }
};

// An S-expression that frees itself.
struct Sexp {
  gcry_sexp_t value = nullptr;
  ~Sexp() { gcry_sexp_release(value); }
};

// The MPI as `size` bytes, big-endian, zeros in front.
Bytes FixedBytes(gcry_mpi_t value, std::size_t size) {
  Bytes out(size);
  std::size_t written = 0;
  const std::size_t length = (gcry_mpi_get_nbits(value) + 7) / 8;
  if (length > size) throw std::runtime_error("MPI: too long");
  Check(gcry_mpi_print(GCRYMPI_FMT_USG, out.data() + (size - length), length, &written, value),
        "MPI");
  return out;
}

}  // namespace

void InitializeLibrary() {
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

Digest Sha256(std::span<const std::uint8_t> data) {
  Initialize();
  Digest digest{};
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), data.data(), data.size());
  return digest;
}

Digest512 Sha512(std::span<const std::uint8_t> data) {
  Initialize();
  Digest512 digest{};
  gcry_md_hash_buffer(GCRY_MD_SHA512, digest.data(), data.data(), data.size());
  return digest;
}

bool AesDecrypt(AesMode mode, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                std::span<std::uint8_t> data, const std::uint8_t* tag) {
  Initialize();
  const int algorithm = key.size() == 16   ? GCRY_CIPHER_AES128
                        : key.size() == 24 ? GCRY_CIPHER_AES192
                                           : GCRY_CIPHER_AES256;
  const int gcryMode = mode == AesMode::Ctr   ? GCRY_CIPHER_MODE_CTR
                       : mode == AesMode::Cbc ? GCRY_CIPHER_MODE_CBC
                                              : GCRY_CIPHER_MODE_GCM;
  gcry_cipher_hd_t handle = nullptr;
  Check(gcry_cipher_open(&handle, algorithm, gcryMode, 0), "AES");
  const gcry_error_t error = [&] {
    if (gcry_error_t e = gcry_cipher_setkey(handle, key.data(), key.size())) return e;
    if (gcry_error_t e = mode == AesMode::Ctr ? gcry_cipher_setctr(handle, iv.data(), iv.size())
                                              : gcry_cipher_setiv(handle, iv.data(), iv.size())) {
      return e;
    }
    if (gcry_error_t e = gcry_cipher_decrypt(handle, data.data(), data.size(), nullptr, 0)) {
      return e;
    }
    return mode == AesMode::Gcm ? gcry_cipher_checktag(handle, tag, 16) : gcry_error_t{0};
  }();
  gcry_cipher_close(handle);
  if (gcry_err_code(error) == GPG_ERR_CHECKSUM) {
    WipeMemory(data.data(), data.size());
    return false;
  }
  Check(error, "AES");
  return true;
}

RsaKey::~RsaKey() {
  for (Bytes* secret : {&d, &p, &q}) WipeMemory(secret->data(), secret->size());
}

unsigned RsaBits(const RsaKey& key) {
  Initialize();
  const Mpi n(key.n);
  return gcry_mpi_get_nbits(n);
}

Bytes RsaOaepEncrypt(const RsaKey& key, std::string_view label,
                     std::span<const std::uint8_t> message) {
  Initialize();
  const Mpi n(key.n);
  const Mpi e(key.e);
  Sexp publicKey;
  Sexp data;
  Sexp sealed;
  Check(gcry_sexp_build(&publicKey.value, nullptr, "(public-key (rsa (n %m) (e %m)))", n.value,
                        e.value),
        "RSA");
  Check(gcry_sexp_build(&data.value, nullptr,
                        "(data (flags oaep) (hash-algo sha256) (label %b) (value %b))",
                        static_cast<int>(label.size()), label.data(),
                        static_cast<int>(message.size()), message.data()),
        "RSA");
  Check(gcry_pk_encrypt(&sealed.value, data.value, publicKey.value), "RSA");
  Sexp a;
  a.value = gcry_sexp_find_token(sealed.value, "a", 0);
  if (a.value == nullptr) throw std::runtime_error("RSA: no result");
  gcry_mpi_t value = gcry_sexp_nth_mpi(a.value, 1, GCRYMPI_FMT_USG);
  Bytes out;
  try {
    out = FixedBytes(value, (gcry_mpi_get_nbits(n) + 7) / 8);
  } catch (...) {
    gcry_mpi_release(value);
    throw;
  }
  gcry_mpi_release(value);
  return out;
}

std::optional<Bytes> RsaOaepDecrypt(const RsaKey& key, std::string_view label,
                                    std::span<const std::uint8_t> ciphertext) {
  Initialize();
  const Mpi n(key.n);
  const Mpi e(key.e);
  const Mpi d(key.d);
  // The library wants p < q, and u = p^-1 mod q.
  const bool swap = gcry_mpi_cmp(Mpi(key.p), Mpi(key.q)) > 0;
  const Mpi p(swap ? key.q : key.p);
  const Mpi q(swap ? key.p : key.q);
  Mpi u;
  if (!gcry_mpi_invm(u, p, q)) return std::nullopt;
  const Mpi a(ciphertext);
  Sexp privateKey;
  Sexp data;
  Sexp opened;
  Check(gcry_sexp_build(&privateKey.value, nullptr,
                        "(private-key (rsa (n %m) (e %m) (d %m) (p %m) (q %m) (u %m)))", n.value,
                        e.value, d.value, p.value, q.value, u.value),
        "RSA");
  Check(gcry_sexp_build(&data.value, nullptr,
                        "(enc-val (flags oaep) (hash-algo sha256) (label %b) (rsa (a %m)))",
                        static_cast<int>(label.size()), label.data(), a.value),
        "RSA");
  if (gcry_pk_decrypt(&opened.value, data.value, privateKey.value) != 0) return std::nullopt;
  Sexp value;
  value.value = gcry_sexp_find_token(opened.value, "value", 0);
  if (value.value == nullptr) return std::nullopt;
  std::size_t length = 0;
  const char* bytes = gcry_sexp_nth_data(value.value, 1, &length);
  if (bytes == nullptr) return std::nullopt;
  return Bytes(bytes, bytes + length);
}

std::optional<std::array<std::uint8_t, 32>> Ed25519ToX25519(std::span<const std::uint8_t, 32> key) {
  Initialize();
  // y, little-endian with the sign of x in the top bit.
  std::array<std::uint8_t, 32> bigEndian{};
  std::reverse_copy(key.begin(), key.end(), bigEndian.begin());
  bigEndian[0] &= 0x7f;
  const Mpi y(bigEndian);
  Mpi p(1);
  gcry_mpi_mul_2exp(p, p, 255);
  gcry_mpi_sub_ui(p, p, 19);
  if (gcry_mpi_cmp(y, p) >= 0) return std::nullopt;
  // On the curve, -x^2 + y^2 = 1 + d x^2 y^2: x^2 = (y^2 - 1) / (d y^2 + 1) must be a square.
  // d = -121665 / 121666.
  const Mpi one(1);
  Mpi d;
  if (!gcry_mpi_invm(d, Mpi(121666), p)) return std::nullopt;
  gcry_mpi_mulm(d, d, Mpi(121665), p);
  gcry_mpi_subm(d, Mpi(0), d, p);
  Mpi y2;
  gcry_mpi_mulm(y2, y, y, p);
  Mpi top;
  gcry_mpi_subm(top, y2, one, p);
  Mpi bottom;
  gcry_mpi_mulm(bottom, d, y2, p);
  gcry_mpi_addm(bottom, bottom, one, p);
  Mpi x2;
  if (!gcry_mpi_invm(x2, bottom, p)) return std::nullopt;
  gcry_mpi_mulm(x2, x2, top, p);
  Mpi half;
  gcry_mpi_sub_ui(half, p, 1);
  gcry_mpi_rshift(half, half, 1);
  Mpi euler;
  gcry_mpi_powm(euler, x2, half, p);
  if (gcry_mpi_cmp_ui(euler, 0) != 0 && gcry_mpi_cmp_ui(euler, 1) != 0) return std::nullopt;
  // x = 0 with the sign bit set names no point.
  if (gcry_mpi_cmp_ui(x2, 0) == 0 && (key[31] & 0x80) != 0) return std::nullopt;

  Mpi numerator;
  gcry_mpi_addm(numerator, one, y, p);
  Mpi denominator;
  gcry_mpi_subm(denominator, one, y, p);
  Mpi u;
  if (!gcry_mpi_invm(u, denominator, p)) return std::nullopt;
  gcry_mpi_mulm(u, u, numerator, p);
  const Bytes uBytes = FixedBytes(u, 32);
  std::array<std::uint8_t, 32> out{};
  std::reverse_copy(uBytes.begin(), uBytes.end(), out.begin());
  return out;
}

}  // namespace kelvane::age
