#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/descriptor.h"
#include "platform/file_faults.h"

namespace kelvane {

// The one door of the file layer to the system: every call asks the fault seam first, which
// fails it with a Win32 error (an interrupted call is made again, as the other system's layer
// does). `call` returns whether it succeeded, with the reason in GetLastError(); a call that takes
// a byte count (a read, a write) gets the count the seam allows, never 0 unless 0 was asked.
template <class Call>
bool SystemCall(FileOp op, const std::string& path, HANDLE handle, Call call,
                std::size_t count = 0) {
  for (;;) {
    FileCall seen{op, path, handle, count};
    if (const int err = InjectedFault(seen)) {
      if (err == InterruptedCall) continue;
      ::SetLastError(static_cast<DWORD>(err));
      return false;
    }
    if constexpr (std::is_invocable_v<Call, std::size_t>) {
      return call(count == 0 ? std::size_t{0} : std::clamp<std::size_t>(seen.count, 1, count));
    } else {
      return call();
    }
  }
}

// Throws the IoError for the Windows code `code` on `path`.
[[noreturn]] void ThrowWindowsError(DWORD code, std::string_view path);
// The same for GetLastError().
[[noreturn]] void ThrowLastError(std::string_view path);

// A UTF-8 text as UTF-16, and back: the system takes every name in UTF-16.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
// A path as the W functions take it; a long one is made absolute with the \\?\ prefix, so that
// it is not cut at 260 characters.
std::wstring WidePath(const std::string& utf8);
// The same, always made absolute: some calls (the file replacement under Wine among them) take
// no relative path.
std::wstring FullWidePath(const std::string& utf8);

}  // namespace kelvane
