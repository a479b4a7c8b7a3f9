#include "platform/win32/wildcards.h"

#include <windows.h>

#include <algorithm>

#include "platform/console.h"
#include "platform/win32/system_call.h"
#include "text/windows_command_line.h"

namespace kelvane {
namespace {

// A listing the system holds open until it is closed.
class Search {
 public:
  Search(HANDLE handle, const std::string& pattern) : handle_(handle), pattern_(pattern) {}
  ~Search() {
    SystemCall(FileOp::Close, pattern_, handle_, [&] { return ::FindClose(handle_) != 0; });
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
  const std::string& pattern_;
};

}  // namespace

std::vector<std::string> MatchingFiles(const std::string& pattern) {
  const std::string folder = pattern.substr(0, WildcardNameStart(pattern).value_or(0));
  const std::wstring wide = WidePath(pattern);
  WIN32_FIND_DATAW found{};
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (!SystemCall(FileOp::Scan, pattern, INVALID_HANDLE_VALUE, [&] {
        handle = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                    nullptr, 0);
        return handle != INVALID_HANDLE_VALUE;
      })) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      throw UnmatchedPattern(pattern);
    }
    ThrowWindowsError(code, pattern);
  }
  const Search search(handle, pattern);
  std::vector<std::wstring> names;
  for (;;) {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.emplace_back(name);
    if (!SystemCall(FileOp::Scan, pattern, handle,
                    [&] { return ::FindNextFileW(handle, &found) != 0; })) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_NO_MORE_FILES) break;
      ThrowWindowsError(code, pattern);
    }
  }
  if (names.empty()) throw UnmatchedPattern(pattern);
  // The order a listing of a Windows folder shows, whatever order the file system keeps.
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::vector<std::string> files;
  for (const std::wstring& name : names) files.push_back(folder + Utf8(name));
  return files;
}

}  // namespace kelvane
