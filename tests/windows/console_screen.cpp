// Runs a program with its standard output and error on a console, as from a command prompt, its
// standard input read from a file, and writes what the console shows while it runs: each new look
// of the rows it has written on, one row a line, without the spaces at their ends, each look
// followed by a line "--". Without a console of its own (Wine gives none to a program started
// without a terminal) it opens one, which on Wine needs an X display. Ends with the program's exit
// status.
// Usage: console_screen OUTPUT INPUT PROGRAM [ARGUMENT]...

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

HANDLE Console() {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherited, OPEN_EXISTING, 0, nullptr);
}

// The rows from `first` to the cursor's, as UTF-8.
std::string Rows(HANDLE console, SHORT first) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console, &info)) return {};
  std::string rows;
  std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
  for (SHORT y = first; y <= info.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), {0, y},
                                  &read);
    std::wstring text = row.substr(0, read);
    text.erase(text.find_last_not_of(L' ') + 1);
    char utf8[4096];
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           utf8, static_cast<int>(sizeof utf8), nullptr, nullptr);
    rows.append(utf8, static_cast<std::size_t>(size > 0 ? size : 0)).push_back('\n');
  }
  return rows;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 4) {
    std::fputs("usage: console_screen OUTPUT INPUT PROGRAM [ARGUMENT]...\n", stderr);
    return 2;
  }
  HANDLE console = Console();
  if (console == INVALID_HANDLE_VALUE) {
    ::FreeConsole();
    if (::AllocConsole()) console = Console();
  }
  if (console == INVALID_HANDLE_VALUE) {
    std::fputs("console_screen: no console\n", stderr);
    return 2;
  }
  FILE* output = _wfopen(argv[1], L"wb");
  if (output == nullptr) {
    std::fprintf(stderr, "console_screen: %ls cannot be written\n", argv[1]);
    return 2;
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE input =
      ::CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, &inherited, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "console_screen: %ls cannot be read\n", argv[2]);
    return 2;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(console, &info);
  const SHORT first = info.dwCursorPosition.Y;

  std::wstring line = Quoted(argv[3]);
  for (int i = 4; i < argc; ++i) line += L" " + Quoted(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = console;
  startup.hStdError = console;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(argv[3], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    std::fprintf(stderr, "console_screen: %ls could not be started (error %lu)\n", argv[3],
                 ::GetLastError());
    return 2;
  }
  ::CloseHandle(process.hThread);
  std::string shown;
  bool running = true;
  while (running) {
    running = ::WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT;
    const std::string now = Rows(console, first);
    if (now != shown) {
      shown = now;
      std::fprintf(output, "%s--\n", shown.c_str());
    }
  }
  std::fclose(output);
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
