/*
 * Wraps a Win32 handle, taking both null and INVALID_HANDLE_VALUE as holding nothing.
 */
#include "platform/descriptor.h"

#include <windows.h>

namespace kelvane {

NativeHandle NoHandle() noexcept { return INVALID_HANDLE_VALUE; }

bool Descriptor::Valid() const noexcept { return fd_ != INVALID_HANDLE_VALUE && fd_ != nullptr; }

int Descriptor::Close() noexcept {
  // Cleared before closing, so a second call returns 0 even after a failure.
  const HANDLE handle = std::exchange(fd_, INVALID_HANDLE_VALUE);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return 0;
  return ::CloseHandle(handle) ? 0 : static_cast<int>(::GetLastError());
}

}  // namespace kelvane
