#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kelvane {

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

}  // namespace kelvane
