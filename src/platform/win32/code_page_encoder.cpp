// The code pages through Windows' own conversion, without best fit.

#include "platform/code_page_encoder.h"

#include <windows.h>

#include "platform/secrets.h"
#include "text/code_page.h"

namespace kelvane {
class WindowsConversion : public CodePageEncoder::Converter {
 public:
  explicit WindowsConversion(int page) : codePage(static_cast<UINT>(page)) {}
  std::optional<std::string> Encode(char32_t character) override;
  UINT codePage;
};

std::unique_ptr<CodePageEncoder::Converter> CodePageEncoder::OpenConverter(int codePage) {
  return std::make_unique<WindowsConversion>(codePage);
}

// Converts to the code page and back, and gives nullopt unless the same UTF-16 units return.
std::optional<std::string> WindowsConversion::Encode(char32_t character) {
  wchar_t wide[2];
  int units = 1;
  // UTF-16 needs a surrogate pair from here up: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D
  // and 0xDE00.
  if (character >= 0x10000) {
    wide[0] = static_cast<wchar_t>(0xD800 + ((character - 0x10000) >> 10));
    wide[1] = static_cast<wchar_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
    units = 2;
  } else {
    wide[0] = static_cast<wchar_t>(character);
  }
  char bytes[8];
  BOOL usedDefault = FALSE;
  // Without best fit, a character the page lacks sets usedDefault instead of quietly becoming a
  // lookalike.
  const int size = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, units, bytes,
                                         sizeof bytes, nullptr, &usedDefault);
  wchar_t back[4];
  // After a failed conversion the bytes hold nothing to read back, so 0 units stand for a
  // mismatch.
  const int backUnits =
      size > 0 ? ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, back, 4) : 0;
  // Only one character's worth, and only what reads back as the same character.
  const bool same = size > 0 && size <= 2 && !usedDefault && backUnits == units &&
                    back[0] == wide[0] && (units == 1 || back[1] == wide[1]);
  std::optional<std::string> result;
  if (same) result.emplace(bytes, static_cast<std::size_t>(size));
  // Both outcomes pass through here, so no stack copy of the character outlives the call; only the
  // result still holds its bytes.
  WipeMemory(wide, sizeof wide);
  WipeMemory(bytes, sizeof bytes);
  WipeMemory(back, sizeof back);
  return result;
}

}  // namespace kelvane
