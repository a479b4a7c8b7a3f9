#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/descriptor.h"
#include "platform/file_faults.h"

namespace kelvane {

// One system call of the file layer: through the fault seam, and again while interrupted.
template <class Call>
auto SystemCall(FileOp op, const std::string& path, int fd, Call call) {
  return RetryOnInterrupt([&]() -> decltype(call()) {
    FileCall seen{op, path, fd, 0};
    if (const int err = InjectedFault(seen)) {
      errno = err;
      return -1;
    }
    return call();
  });
}

// The same for a transfer of up to `count` bytes, which the seam may shorten; `call` takes the
// count to move and returns what moved.
template <class Call>
ssize_t Transfer(FileOp op, const std::string& path, int fd, std::size_t count, Call call) {
  return RetryOnInterrupt([&]() -> ssize_t {
    FileCall seen{op, path, fd, count};
    if (const int err = InjectedFault(seen)) {
      errno = err;
      return -1;
    }
    // Never nothing at all: a transfer of 0 bytes would read as the end of the file.
    return call(count == 0 ? 0 : std::clamp<std::size_t>(seen.count, 1, count));
  });
}

}  // namespace kelvane
