#pragma once

#include <utility>

namespace kelvane {

// What the system gives for an open file: a descriptor, or on Windows a handle.
#ifdef _WIN32
using NativeHandle = void*;
#else
using NativeHandle = int;
#endif
// What stands for no open file.
NativeHandle NoHandle() noexcept;

// Owns one open file of the system: moved, never copied, closed when it goes.
class Descriptor {
 public:
  Descriptor() noexcept = default;
  explicit Descriptor(NativeHandle fd) noexcept : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, NoHandle())) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, NoHandle());
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Only reached after a failure, or where nothing was written: that failure is the one to report.
  ~Descriptor() { Close(); }

  NativeHandle Get() const noexcept { return fd_; }
  // Gives up the descriptor to a new owner.
  [[nodiscard]] NativeHandle Release() noexcept { return std::exchange(fd_, NoHandle()); }
  bool Valid() const noexcept;

  // Closes it; 0 or the system's code of the failure. A failed close has released the
  // descriptor all the same, so a close is never tried again.
  int Close() noexcept;

 private:
  NativeHandle fd_ = NoHandle();
};

}  // namespace kelvane
