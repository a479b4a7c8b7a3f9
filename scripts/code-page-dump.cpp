// Prints every character of the Basic Multilingual Plane that Kelvane's encoder takes in a code
// page, with its bytes in hex, in the form of scripts/code-page-table.cpp's "map"; for
// scripts/compare-code-pages.

#include <cstdio>
#include <cstdlib>

#include "text/code_page.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  kelvane::CodePageEncoder encoder(std::atoi(argv[1]));
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const auto bytes = encoder.Encode(c);
    if (!bytes) continue;
    std::printf("%04X\t", static_cast<unsigned>(c));
    for (const char b : *bytes) std::printf("%02X", static_cast<unsigned char>(b));
    std::printf("\n");
  }
}
