// Holds a file open as another program would (an editor, a viewer), sharing reading and writing
// but not deletion, until a second file appears: the console's process test runs Kelvane against
// files held this way.
// Usage: hold_file FILE RELEASE_FILE (ASCII names; prints "held" once the file is open)

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: hold_file FILE RELEASE_FILE\n", stderr);
    return 2;
  }
  HANDLE held =
      ::CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: %s could not be opened (error %lu)\n", argv[1],
                 ::GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  while (::GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES) ::Sleep(50);
  ::CloseHandle(held);
  return 0;
}
