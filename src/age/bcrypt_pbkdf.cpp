/*
 * Derives key bytes from a passphrase and a salt through many runs of Blowfish's key schedule.
 * BcryptPbkdf hashes both with SHA-512 and calls BcryptHash once per round for each output block;
 * BcryptHash starts from the words of pi, lets Expand stir the two digests in, and encrypts a
 * fixed text with the result. The pi words are computed on first use and then shared by all calls.
 * Buffers that depend on the passphrase are wiped after use.
 */
#include "age/bcrypt_pbkdf.h"

#include <gcrypt.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "age/primitives.h"
#include "platform/secrets.h"

namespace kelvane::age {
namespace {

// 18 words for P and four S-boxes of 256 words: 1042 in all.
constexpr std::size_t kWords = 18 + 4 * 256;

// Holds no values until BcryptHash copies the pi words in; from then on it depends on the
// passphrase, hence the wiping destructor.
struct Blowfish {
  std::array<std::uint32_t, 18> p;
  std::array<std::array<std::uint32_t, 256>, 4> s;

  ~Blowfish() { WipeMemory(this, sizeof *this); }

  std::uint32_t F(std::uint32_t x) const {
    return ((s[0][x >> 24] + s[1][(x >> 16) & 0xff]) ^ s[2][(x >> 8) & 0xff]) + s[3][x & 0xff];
  }
  // Two rounds a turn, with `l` and `r` trading roles instead of values; that is why the halves
  // are stored crosswise at the end.
  void Encrypt(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left;
    std::uint32_t r = right;
    for (int i = 0; i < 16; i += 2) {
      l ^= p[i];
      r ^= F(l);
      r ^= p[i + 1];
      l ^= F(r);
    }
    left = r ^ p[17];
    right = l ^ p[16];
  }
};

// Blowfish's first state is the fractional part of pi, in hexadecimal: computed once by Machin's
// formula, pi = 16 atan(1/5) - 4 atan(1/239), on integers scaled by 2^bits.
const std::array<std::uint32_t, kWords>& PiWords() {
  static std::array<std::uint32_t, kWords> words{};
  static std::once_flag once;
  // Threads that arrive during the computation wait for it, so none sees a half-filled table.
  std::call_once(once, [] {
    InitializeLibrary();
    // Each division rounds down; these extra low bits take up the summed error and are shifted off
    // at the end.
    constexpr unsigned kGuard = 64;
    constexpr unsigned kBits = kWords * 32 + kGuard;
    // atan(1/x) = 1/x - 1/(3x^3) + 1/(5x^5) - ...: `term` holds the scaled power of 1/x, `part`
    // that power over 2k + 1. The sum ends when `term` has shrunk to zero. The caller releases the
    // result.
    const auto atanScaled = [](unsigned long x) {
      gcry_mpi_t sum = gcry_mpi_new(kBits);
      gcry_mpi_t term = gcry_mpi_set_ui(nullptr, 1);
      gcry_mpi_t part = gcry_mpi_new(kBits);
      gcry_mpi_t divisor = gcry_mpi_new(32);
      gcry_mpi_mul_2exp(term, term, kBits);
      gcry_mpi_set_ui(divisor, x);
      gcry_mpi_div(term, nullptr, term, divisor, 0);
      gcry_mpi_set(sum, term);
      gcry_mpi_t square = gcry_mpi_set_ui(nullptr, x * x);
      for (unsigned long k = 1; gcry_mpi_cmp_ui(term, 0) != 0; ++k) {
        gcry_mpi_div(term, nullptr, term, square, 0);
        gcry_mpi_set_ui(divisor, 2 * k + 1);
        gcry_mpi_div(part, nullptr, term, divisor, 0);
        (k % 2 == 1 ? gcry_mpi_sub : gcry_mpi_add)(sum, sum, part);
      }
      for (gcry_mpi_t m : {term, part, divisor, square}) gcry_mpi_release(m);
      return sum;
    };
    gcry_mpi_t first = atanScaled(5);
    gcry_mpi_t second = atanScaled(239);
    gcry_mpi_mul_ui(first, first, 16);
    gcry_mpi_mul_ui(second, second, 4);
    gcry_mpi_sub(first, first, second);
    // Past the point: less 3, and the guard bits off.
    gcry_mpi_t three = gcry_mpi_set_ui(nullptr, 3);
    gcry_mpi_mul_2exp(three, three, kBits);
    gcry_mpi_sub(first, first, three);
    gcry_mpi_rshift(first, first, kGuard);
    std::vector<std::uint8_t> bytes(kWords * 4);
    // The number is printed without leading zero bytes, so it is set against the end of the zeroed
    // buffer to keep each word in its place.
    std::size_t length = (gcry_mpi_get_nbits(first) + 7) / 8;
    gcry_mpi_print(GCRYMPI_FMT_USG, bytes.data() + (bytes.size() - length), length, &length, first);
    for (gcry_mpi_t m : {first, second, three}) gcry_mpi_release(m);
    for (std::size_t i = 0; i < kWords; ++i) {
      words[i] = std::uint32_t{bytes[4 * i]} << 24 | std::uint32_t{bytes[4 * i + 1]} << 16 |
                 std::uint32_t{bytes[4 * i + 2]} << 8 | bytes[4 * i + 3];
    }
  });
  return words;
}

// The next four bytes of `data`, big-endian, taken round and round.
std::uint32_t StreamWord(std::span<const std::uint8_t> data, std::size_t& at) {
  // `at` carries over between calls: the bytes 01 02 03 give 01020301, then 02030102. `data` must
  // not be empty.
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= data.size()) at = 0;
    word = word << 8 | data[at++];
  }
  return word;
}

// The key schedule: the key into P, then P and S replaced by encryptions of the running block,
// with `data` mixed into it when given.
void Expand(Blowfish& state, std::span<const std::uint8_t> data,
            std::span<const std::uint8_t> key) {
  std::size_t at = 0;
  // A 64-byte digest fills 16 of the 18 words; the last two take its first eight bytes again.
  for (std::uint32_t& word : state.p) word ^= StreamWord(key, at);
  at = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  const auto next = [&](std::uint32_t& a, std::uint32_t& b) {
    if (!data.empty()) {
      left ^= StreamWord(data, at);
      right ^= StreamWord(data, at);
    }
    // `left` and `right` run on from pair to pair, and each encryption uses the entries already
    // replaced, so the order, P and then the boxes, decides the result.
    state.Encrypt(left, right);
    a = left;
    b = right;
  };
  for (std::size_t i = 0; i < state.p.size(); i += 2) next(state.p[i], state.p[i + 1]);
  for (auto& box : state.s) {
    for (std::size_t i = 0; i < box.size(); i += 2) next(box[i], box[i + 1]);
  }
}

using Block = std::array<std::uint8_t, 32>;

Block BcryptHash(const Digest512& passphrase, const Digest512& salt) {
  Blowfish state;
  const auto& pi = PiWords();
  std::copy_n(pi.begin(), 18, state.p.begin());
  for (std::size_t i = 0; i < 4; ++i) {
    std::copy_n(pi.begin() + 18 + 256 * i, 256, state.s[i].begin());
  }
  Expand(state, salt, passphrase);
  // With the salted expansion above this makes 129 expansions of 521 encryptions each, which is
  // where the cost lies.
  for (int i = 0; i < 64; ++i) {
    Expand(state, {}, salt);
    Expand(state, {}, passphrase);
  }
  static constexpr char kText[] = "OxychromaticBlowfishSwatDynamite";
  std::array<std::uint32_t, 8> words{};
  std::size_t at = 0;
  for (std::uint32_t& word : words) {
    // The length 32 leaves out the string's closing zero.
    word = StreamWord({reinterpret_cast<const std::uint8_t*>(kText), 32}, at);
  }
  for (int i = 0; i < 64; ++i) {
    for (std::size_t j = 0; j < words.size(); j += 2) state.Encrypt(words[j], words[j + 1]);
  }
  Block out{};
  // Words leave with their low byte first, though they were read high byte first: 0x01020304
  // becomes 04 03 02 01.
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t j = 0; j < 4; ++j)
      out[4 * i + j] = static_cast<std::uint8_t>(words[i] >> (8 * j));
  }
  WipeMemory(words.data(), sizeof words);
  return out;
}

}  // namespace

void BcryptPbkdf(std::span<const std::uint8_t> passphrase, std::span<const std::uint8_t> salt,
                 unsigned rounds, std::span<std::uint8_t> key) {
  if (rounds < 1 || key.empty() || key.size() > 1024) {
    throw std::invalid_argument("bcrypt_pbkdf: rounds or key length out of range");
  }
  // Each output block spreads over the key with this stride, so that every part of it costs all
  // the rounds.
  const std::size_t stride = (key.size() + 31) / 32;
  // A 48-byte key has stride 2 and 24 bytes per block: the first block fills bytes 0, 2, ... 46,
  // the second 1, 3, ... 47.
  const std::size_t perBlock = (key.size() + stride - 1) / stride;
  Digest512 passHash = Sha512(passphrase);
  std::vector<std::uint8_t> counted(salt.begin(), salt.end());
  counted.resize(salt.size() + 4);
  for (std::uint32_t count = 1; count <= stride; ++count) {
    // The block's number, from 1 and big-endian, follows the salt, so each block starts from a
    // different hash.
    for (int i = 0; i < 4; ++i)
      counted[salt.size() + i] = static_cast<std::uint8_t>(count >> (24 - 8 * i));
    Digest512 saltHash = Sha512(counted);
    Block block = BcryptHash(passHash, saltHash);
    Block out = block;
    for (unsigned round = 1; round < rounds; ++round) {
      // Each later round is salted with the hash of the block before it, so the rounds of one
      // block must run in sequence; `out` is the XOR of them all.
      saltHash = Sha512(block);
      block = BcryptHash(passHash, saltHash);
      for (std::size_t i = 0; i < out.size(); ++i) out[i] ^= block[i];
    }
    for (std::size_t i = 0; i < perBlock; ++i) {
      const std::size_t to = i * stride + (count - 1);
      // The last block can run past the key: with 33 bytes, the second block's i = 16 would land
      // on byte 33.
      if (to >= key.size()) break;
      key[to] = out[i];
    }
    for (auto* secret : {&block, &out}) WipeMemory(secret->data(), secret->size());
    WipeMemory(saltHash.data(), saltHash.size());
  }
  WipeMemory(passHash.data(), passHash.size());
}

}  // namespace kelvane::age
