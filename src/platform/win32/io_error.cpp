/*
 * Throws Windows error codes as IoError, and converts UTF-8 text and paths to and from the UTF-16
 * of the wide Win32 calls. WidePath relies on FullWidePath to resolve a path and to prefix it when
 * its full form is too long for the ordinary limit.
 */
#include "platform/io_error.h"

#include "platform/win32/system_call.h"

namespace kelvane {

// The system's codes are the very ones the messages are made for.
void ThrowWindowsError(DWORD code, std::string_view path) {
  throw IoError(static_cast<int>(code), 0, std::string(path));
}

// Call it right after the failure: another system call in between may overwrite the thread's last
// error.
void ThrowLastError(std::string_view path) { ThrowWindowsError(::GetLastError(), path); }

// An error number without a case of its own becomes ERROR_IO_DEVICE, as EIO does.
DWORD WindowsCodeForInjected(int injected) {
  switch (injected) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EMFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EOPNOTSUPP:
      return ERROR_NOT_SUPPORTED;
    case EIO:
    default:
      return ERROR_IO_DEVICE;
  }
}

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
  return utf8;
}

std::wstring FullWidePath(const std::string& utf8) {
  std::wstring wide = Wide(utf8);
  // Already in the system's own form, or a device's.
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  // Without a buffer it returns the size with the terminating null, on success below without it:
  // 5, then 4, for "C:\a".
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (written == 0 || written >= size) return wide;
  full.resize(written);
  // Room for a file name inside a folder of this path: past it, the old limit of 260 would cut.
  if (full.size() < MAX_PATH - 14) return full;
  // "\\server\share\f" becomes "\\?\UNC\server\share\f": the prefix takes the place of the two
  // leading backslashes.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A path whose full form stays under 246 characters is passed as given, so a relative one stays
// relative.
std::wstring WidePath(const std::string& utf8) {
  std::wstring full = FullWidePath(utf8);
  return full.starts_with(L"\\\\?\\") ? full : Wide(utf8);
}

}  // namespace kelvane
