#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/secrets.h"

namespace kelvane::age {

// Key material of a fixed size, zeroed when it goes. Copies are secrets of their own.
template <std::size_t N>
class Secret {
 public:
  Secret() = default;
  Secret(const Secret&) = default;
  Secret& operator=(const Secret&) = default;
  ~Secret() { WipeMemory(bytes_.data(), N); }

  std::uint8_t* data() noexcept { return bytes_.data(); }
  const std::uint8_t* data() const noexcept { return bytes_.data(); }
  static constexpr std::size_t size() noexcept { return N; }

 private:
  std::array<std::uint8_t, N> bytes_{};
};

using FileKey = Secret<16>;
using Key32 = Secret<32>;

}  // namespace kelvane::age
