#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// Windows' ANSI code pages. A password's seeds are made of its bytes in the code page of the
// machine that encrypted the file, so the console lets the user name it and the window takes the
// one this machine's language would have had on Windows.
inline constexpr std::array<int, 14> AnsiCodePages = {874,  1250, 1251, 1252, 1253, 1254, 1255,
                                                      1256, 1257, 1258, 932,  936,  949,  950};
// Where the language names no other, as on the Western European and American Windows.
inline constexpr int FallbackCodePage = 1252;

bool IsAnsiCodePage(int codePage);
// "874, 1250, ..., 950", for messages.
std::string AnsiCodePageList();

// Text in one of the ANSI code pages as Windows writes it without best fit: a character the code
// page does not map is refused, never replaced by a look-alike. Private-use characters are refused
// too: Windows maps them to each machine's own user-defined characters.
class CodePageEncoder {
 public:
  // `codePage` must be one of AnsiCodePages.
  explicit CodePageEncoder(int codePage);
  ~CodePageEncoder();
  CodePageEncoder(const CodePageEncoder&) = delete;
  CodePageEncoder& operator=(const CodePageEncoder&) = delete;

  int CodePage() const { return codePage_; }
  // The character's one or two bytes; nothing for U+0000 and for a character the code page does
  // not map.
  std::optional<std::string> Encode(char32_t character);
  // The text's bytes; nothing if it is not valid UTF-8 or holds a character Encode refuses.
  std::optional<std::string> EncodeUtf8(std::string_view utf8);

  // The system's conversion, one for each system (iconv, or Windows' own).
  class Converter {
   public:
    virtual ~Converter() = default;
    // As Encode, for a character that is neither U+0000 nor private.
    virtual std::optional<std::string> Encode(char32_t character) = 0;
  };

 private:
  static std::unique_ptr<Converter> OpenConverter(int codePage);
  int codePage_;
  std::unique_ptr<Converter> converter_;  // none where the code page needs no system converter
};

// A file name the original program gave as bytes of the machine's ANSI code page, in UTF-8: as
// Windows reads those bytes there, and as code page 1252 reads them elsewhere.
std::string AnsiFileName(std::string_view bytes);

// The code page the programs take when none is named, and whether it came from a language the
// user set (LC_ALL, LC_CTYPE or LANG here; the system's ANSI code page on Windows).
struct MachineCodePage {
  int codePage = FallbackCodePage;
  bool fromLanguage = false;
};
MachineCodePage DefaultCodePage();

}  // namespace kelvane
