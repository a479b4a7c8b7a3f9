#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <type_traits>

#include "platform/descriptor.h"
#include "platform/file_faults.h"

namespace kelvane {

template <class Call, bool transfer>
struct CallResult {
  using type = std::invoke_result_t<Call, std::size_t>;
};
template <class Call>
struct CallResult<Call, false> {
  using type = std::invoke_result_t<Call>;
};

// The one door of the file layer to the system: every call asks the fault seam first, and is
// made again while a signal interrupts it. A call that takes a byte count (a read, a write, a
// copy) gets the count the seam allows, which is never 0 unless 0 was asked: a transfer of nothing
// would read as the end of the file.
template <class Call>
auto SystemCall(FileOp op, const std::string& path, int fd, Call call, std::size_t count = 0) {
  constexpr bool kTransfer = std::is_invocable_v<Call, std::size_t>;
  using Result = typename CallResult<Call, kTransfer>::type;
  return RetryOnInterrupt([&]() -> Result {
    FileCall seen{op, path, fd, count};
    if (const int err = InjectedFault(seen)) {
      errno = err;
      return static_cast<Result>(-1);
    }
    if constexpr (kTransfer) {
      return call(count == 0 ? 0 : std::clamp<std::size_t>(seen.count, 1, count));
    } else {
      return call();
    }
  });
}

}  // namespace kelvane
