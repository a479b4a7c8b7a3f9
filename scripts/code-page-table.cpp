// Lists what Windows itself says about its ANSI code pages, for scripts/make-code-page-table.
// Built with MinGW and run under Wine (or on Windows):
//   code-page-table.exe locales     every locale name and its default ANSI code page
//   code-page-table.exe map CP      every character of the Basic Multilingual Plane that CP maps
//                                   without best fit, with its bytes in hex

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static BOOL CALLBACK PrintLocale(LPWSTR name, DWORD, LPARAM) {
  wchar_t codePage[16];
  if (GetLocaleInfoEx(name, LOCALE_IDEFAULTANSICODEPAGE, codePage, 16) == 0) return TRUE;
  char utf8[LOCALE_NAME_MAX_LENGTH * 4];
  WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::printf("%s\t%ls\n", utf8, codePage);
  return TRUE;
}

static int PrintMapping(UINT codePage) {
  for (unsigned c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const wchar_t wide = static_cast<wchar_t>(c);
    char bytes[8];
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes,
                                      nullptr, &usedDefault);
    if (n <= 0 || usedDefault) continue;
    std::printf("%04X\t", c);
    for (int i = 0; i < n; ++i) std::printf("%02X", static_cast<unsigned char>(bytes[i]));
    std::printf("\n");
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "locales") == 0) {
    return EnumSystemLocalesEx(PrintLocale, LOCALE_ALL, 0, nullptr) ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "map") == 0) {
    return PrintMapping(static_cast<UINT>(std::atoi(argv[2])));
  }
  std::fprintf(stderr, "usage: code-page-table.exe locales | map CP\n");
  return 2;
}
