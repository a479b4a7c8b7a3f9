// The code pages through Windows' own conversion, without best fit.

#include <windows.h>

#include <stdexcept>

#include "platform/code_page.h"
#include "platform/cp1252.h"
#include "platform/secrets.h"

namespace kelvane {
namespace {

bool PrivateUse(char32_t character) {
  return (character >= 0xE000 && character <= 0xF8FF) || character >= 0xF0000;
}

}  // namespace

struct CodePageEncoder::Converter {};

CodePageEncoder::CodePageEncoder(int codePage) : codePage_(codePage) {
  if (!IsAnsiCodePage(codePage)) {
    throw std::invalid_argument("no ANSI code page: " + std::to_string(codePage));
  }
}

CodePageEncoder::~CodePageEncoder() = default;

std::optional<std::string> CodePageEncoder::Encode(char32_t character) {
  if (character == 0 || PrivateUse(character)) return std::nullopt;
  if (codePage_ == 1252) {
    // Its own table, the one the program has always used.
    const std::optional<unsigned char> code = Cp1252Code(character);
    if (!code) return std::nullopt;
    return std::string(1, static_cast<char>(*code));
  }
  wchar_t wide[2];
  int units = 1;
  if (character >= 0x10000) {
    wide[0] = static_cast<wchar_t>(0xD800 + ((character - 0x10000) >> 10));
    wide[1] = static_cast<wchar_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
    units = 2;
  } else {
    wide[0] = static_cast<wchar_t>(character);
  }
  char bytes[8];
  BOOL usedDefault = FALSE;
  const int size = ::WideCharToMultiByte(static_cast<UINT>(codePage_), WC_NO_BEST_FIT_CHARS, wide,
                                         units, bytes, sizeof bytes, nullptr, &usedDefault);
  wchar_t back[4];
  const int backUnits = size > 0 ? ::MultiByteToWideChar(static_cast<UINT>(codePage_),
                                                         MB_ERR_INVALID_CHARS, bytes, size, back, 4)
                                 : 0;
  // Only one character's worth, and only what reads back as the same character.
  const bool same = size > 0 && size <= 2 && !usedDefault && backUnits == units &&
                    back[0] == wide[0] && (units == 1 || back[1] == wide[1]);
  std::optional<std::string> result;
  if (same) result.emplace(bytes, static_cast<std::size_t>(size));
  WipeMemory(wide, sizeof wide);
  WipeMemory(bytes, sizeof bytes);
  WipeMemory(back, sizeof back);
  return result;
}

}  // namespace kelvane
