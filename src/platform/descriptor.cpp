/*
 * Closes an owned POSIX descriptor once, counting an interrupted close as done.
 */
#include "platform/descriptor.h"

#include <unistd.h>

namespace kelvane {

int Descriptor::Close() noexcept {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) return 0;
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace kelvane
