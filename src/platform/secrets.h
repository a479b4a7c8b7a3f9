#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace kelvane {

// Passwords are secrets in memory too: no core dump may write them to disk, and what held them is
// zeroed once it is no longer needed.

// Called first thing at start: no core file, and no other process of the same user may read the
// program's memory.
void ForbidCoreDumps() noexcept;

// Zeroes the bytes with a call the compiler cannot leave out as a store nobody reads.
void WipeMemory(void* data, std::size_t size) noexcept;

// Zeroes all of the string's present buffer, past its end too, and empties it.
void WipeString(std::string& text) noexcept;

inline void Wipe(std::string& text) noexcept { WipeString(text); }
template <class T>
void Wipe(std::vector<T>& values) noexcept {
  static_assert(std::is_trivially_copyable_v<T>);
  WipeMemory(values.data(), values.size() * sizeof(T));
}

// Wipes a string or a vector of plain values when the scope ends, however it ends.
template <class Secret>
class WipeOnExit {
 public:
  explicit WipeOnExit(Secret& secret) : secret_(secret) {}
  ~WipeOnExit() { Wipe(secret_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  Secret& secret_;
};

}  // namespace kelvane
