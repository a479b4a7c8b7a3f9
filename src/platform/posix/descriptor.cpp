#include "platform/descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace kelvane {

NativeHandle NoHandle() noexcept { return -1; }

bool Descriptor::Valid() const noexcept { return fd_ >= 0; }

int Descriptor::Close() noexcept {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) return 0;
  // Linux releases a descriptor even when its close fails, EINTR included.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace kelvane
