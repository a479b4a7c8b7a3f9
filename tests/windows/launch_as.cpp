// Starts a program with a first word of its command line of the caller's choosing, as a launcher
// may, waits for it and ends with its exit status: the window's process test starts kelvane.exe
// under another name this way.
// Usage: launch_as PROGRAM FIRST_WORD [ARGUMENT]...

#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <string>

namespace {

std::wstring Quoted(const std::wstring& word) {
  return word.find_first_of(L" \t") == std::wstring::npos ? word : L"\"" + word + L"\"";
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 3) {
    std::fputs("usage: launch_as PROGRAM FIRST_WORD [ARGUMENT]...\n", stderr);
    return 2;
  }
  std::wstring line = Quoted(argv[2]);
  for (int i = 3; i < argc; ++i) line += L" " + Quoted(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(argv[1], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    std::fprintf(stderr, "launch_as: %ls could not be started (error %lu)\n", argv[1],
                 ::GetLastError());
    return 2;
  }
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
