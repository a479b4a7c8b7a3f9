#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/descriptor.h"
#include "platform/file_faults.h"

namespace kelvane {

// Calls `call` again for as long as it fails because a signal interrupted it.
template <class Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

template <class Call, bool transfer>
struct CallResult {
  using type = std::invoke_result_t<Call, std::size_t>;
};
template <class Call>
struct CallResult<Call, false> {
  using type = std::invoke_result_t<Call>;
};

// The one door of the platform layer to the system: every call asks the fault seam first. A call
// that takes a byte count (a read, a write, a copy) gets the count the seam allows, which is never
// 0 unless 0 was asked: a transfer of nothing would read as the end of the file. Made once, for
// the waits a caught signal must end: the caller tells EINTR apart.
template <class Call>
auto SystemCallOnce(FileOp op, const std::string& path, int fd, Call call, std::size_t count = 0) {
  constexpr bool kTransfer = std::is_invocable_v<Call, std::size_t>;
  using Result = typename CallResult<Call, kTransfer>::type;
  FileCall seen{op, path, fd, count};
  if (const int err = InjectedFault(seen)) {
    errno = err == InterruptedCall ? EINTR : err;
    return static_cast<Result>(-1);
  }
  if constexpr (kTransfer) {
    return call(count == 0 ? 0 : std::clamp<std::size_t>(seen.count, 1, count));
  } else {
    return call();
  }
}

// The door as most calls go through it: made again while a signal interrupts the call.
template <class Call>
auto SystemCall(FileOp op, const std::string& path, int fd, Call call, std::size_t count = 0) {
  return RetryOnInterrupt([&] { return SystemCallOnce(op, path, fd, call, count); });
}

// The status of the open `fd` as the system gives it; `op` tells the seam what it is for.
struct stat StatusOf(FileOp op, int fd, const std::string& path);

// Opens `name` relative to the folder descriptor `at` (AT_FDCWD: the current folder) with `flags`,
// without waiting (a pipe with no writer would block), and refuses whatever is not a regular file
// before a byte is read or written; with O_NOFOLLOW, a link too. `path` names it in errors.
Descriptor OpenRegularFile(int at, const std::string& name, const std::string& path, int flags,
                           FileOp op, mode_t mode = 0666);

// The file-creation mask of the process, read without changing it.
mode_t CurrentUmask();

// The Windows code for errno `posixErrno` on `path`. ENOENT depends on the path: Windows tells a
// missing file (2) from a missing folder (3).
int WindowsCodeFor(int posixErrno, std::string_view path);

// Throws the IoError for errno `posixErrno` on `path`.
[[noreturn]] void ThrowIoError(int posixErrno, std::string_view path);

}  // namespace kelvane
