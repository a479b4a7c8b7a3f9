/*
 * Reads and changes the process's current folder through wide Win32 calls, giving and taking UTF-8
 * text.
 */
#include "platform/current_folder.h"

#include <windows.h>

#include <filesystem>

#include "platform/win32/system_call.h"

namespace kelvane {

std::string CurrentFolder() {
  const std::string here = ".";
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = 0;
    if (!SystemCall(FileOp::CurrentFolder, here, nullptr, [&] {
          length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
          return length != 0;
        })) {
      return here;
    }
    // Too small, it tells the size it needs, its end included.
    if (length < buffer.size()) return Utf8(std::wstring_view(buffer.data(), length));
    // For a path of 300 characters the call asks for 301; the next round then returns 300, which
    // is below the buffer size and ends the loop.
    buffer.resize(length);
  }
}

void EnterFolderOf(const std::string& file) {
  // A bare file name has no parent path, and a failed change is ignored: the current folder stays.
  const std::wstring folder = std::filesystem::path(Wide(file)).parent_path().wstring();
  (void)SystemCall(FileOp::EnterFolder, Utf8(folder), nullptr,
                   [&] { return ::SetCurrentDirectoryW(folder.c_str()) != 0; });
}

}  // namespace kelvane
