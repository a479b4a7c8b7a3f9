#pragma once

#include <cerrno>
#include <utility>

namespace kelvane {

// Calls `call` again for as long as it fails because a signal interrupted it.
template <class Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// Owns one open descriptor: moved, never copied, closed when it goes.
class Descriptor {
 public:
  Descriptor() noexcept = default;
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Only reached after a failure, or where nothing was written: that failure is the one to report.
  ~Descriptor() { Close(); }

  int Get() const noexcept { return fd_; }
  // Gives up the descriptor to a new owner.
  [[nodiscard]] int Release() noexcept { return std::exchange(fd_, -1); }
  bool Valid() const noexcept { return fd_ >= 0; }

  // Closes it; 0 or the errno of the failure. Linux releases a descriptor even when its close
  // fails (EINTR included), so a close is never tried again.
  int Close() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace kelvane
