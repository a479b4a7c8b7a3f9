/*
 * Converts between bytes and Bech32 text: a prefix, the separator '1', the data in groups of five
 * bits, and six checksum characters. Both directions run Polymod over the expanded prefix and the
 * groups; the encoder picks the checksum that makes the result 1, and the decoder demands that 1.
 * Working buffers are reserved before secret data enters them, and wiped afterwards.
 */
#include "age/bech32.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/secrets.h"

namespace kelvane::age {
namespace {

constexpr char kCharset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

std::uint32_t Polymod(const std::vector<std::uint8_t>& values) {
  constexpr std::array<std::uint32_t, 5> kGenerator = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa,
                                                       0x3d4233dd, 0x2a1462b3};
  std::uint32_t checksum = 1;
  for (const std::uint8_t value : values) {
    // The checksum has 30 bits; the five shifted out at the top choose which generators are mixed
    // back in.
    const std::uint32_t top = checksum >> 25;
    checksum = ((checksum & 0x1ffffff) << 5) ^ value;
    for (int i = 0; i < 5; ++i) {
      if ((top >> i) & 1) checksum ^= kGenerator[i];
    }
  }
  return checksum;
}

// Puts the whole prefix under the checksum, as high bits, a zero, then low bits: "age" gives 3 3 3
// 0 1 7 5.
std::vector<std::uint8_t> ExpandHrp(std::string_view hrp) {
  std::vector<std::uint8_t> values;
  for (const char c : hrp) values.push_back(static_cast<std::uint8_t>(c) >> 5);
  values.push_back(0);
  for (const char c : hrp) values.push_back(static_cast<std::uint8_t>(c) & 31);
  return values;
}

}  // namespace

// `hrp` must hold no upper-case letters: the data characters are lower case, and DecodeBech32
// refuses mixed case.
std::string EncodeBech32(std::string_view hrp, std::span<const std::uint8_t> bytes) {
  // Sized once, so no copy of a secret is left behind by a reallocation.
  std::vector<std::uint8_t> data;
  data.reserve(bytes.size() * 8 / 5 + 1);
  std::uint32_t bits = 0;
  int held = 0;
  for (const std::uint8_t byte : bytes) {
    bits = (bits << 8) | byte;
    held += 8;
    while (held >= 5) {
      held -= 5;
      data.push_back((bits >> held) & 31);
    }
  }
  // Zero bits fill the last group: 32 bytes make 51 groups with one bit over, so 52.
  if (held > 0) data.push_back((bits << (5 - held)) & 31);

  std::vector<std::uint8_t> values = ExpandHrp(hrp);
  values.reserve(values.size() + data.size() + 6);
  values.insert(values.end(), data.begin(), data.end());
  // Six zero groups hold the checksum's place while it is computed.
  values.insert(values.end(), 6, 0);
  const std::uint32_t checksum = Polymod(values) ^ 1;
  std::string text(hrp);
  text.reserve(hrp.size() + 1 + data.size() + 6);
  text += '1';
  for (const std::uint8_t value : data) text += kCharset[value];
  for (int i = 0; i < 6; ++i) text += kCharset[(checksum >> (5 * (5 - i))) & 31];
  // An identity passes through here: its groups are secrets too.
  Wipe(data);
  Wipe(values);
  return text;
}

std::optional<Bech32Data> DecodeBech32(std::string_view text) {
  bool lower = false;
  bool upper = false;
  for (const char c : text) {
    // Bytes above 126 are refused whether `char` is signed or not, since a negative value is below
    // 33.
    if (c < 33 || c > 126) return std::nullopt;
    lower = lower || (c >= 'a' && c <= 'z');
    upper = upper || (c >= 'A' && c <= 'Z');
  }
  if (lower && upper) return std::nullopt;
  std::string folded(text);
  const WipeOnExit wipeFolded(folded);
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  // The last '1' separates, as the data alphabet has none; a prefix may contain one. At least the
  // six checksum characters must follow it.
  const std::size_t separator = folded.rfind('1');
  if (separator == std::string::npos || separator == 0 || folded.size() - separator < 7) {
    return std::nullopt;
  }
  Bech32Data result;
  result.hrp = folded.substr(0, separator);
  std::vector<std::uint8_t> values = ExpandHrp(result.hrp);
  values.reserve(values.size() + folded.size());
  const WipeOnExit wipeValues(values);
  const std::size_t dataStart = values.size();
  for (std::size_t i = separator + 1; i < folded.size(); ++i) {
    const char* found = std::strchr(kCharset, folded[i]);
    if (found == nullptr || *found == '\0') return std::nullopt;
    values.push_back(static_cast<std::uint8_t>(found - kCharset));
  }
  if (Polymod(values) != 1) return std::nullopt;

  result.bytes.reserve(values.size());
  std::uint32_t bits = 0;
  int held = 0;
  // Stops before the six checksum groups. 52 data groups are 260 bits: 32 bytes and four bits of
  // padding.
  for (std::size_t i = dataStart; i + 6 < values.size(); ++i) {
    bits = (bits << 5) | values[i];
    held += 5;
    if (held >= 8) {
      held -= 8;
      result.bytes.push_back(static_cast<std::uint8_t>(bits >> held));
    }
  }
  // At most four bits of padding, all zero.
  if (held >= 5 || (bits & ((1u << held) - 1)) != 0) return std::nullopt;
  return result;
}

}  // namespace kelvane::age
