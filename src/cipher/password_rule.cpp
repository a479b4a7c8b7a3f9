/*
 * Turns a typed password into the code-page bytes a run can use, or into the reason for refusing
 * it. CheckPassword drives ScanPassword, whose callback gathers bytes until a character fails to
 * map; the verdict comes only after the whole text is read.
 */
#include "cipher/password_rule.h"

#include <map>

#include "platform/code_page_encoder.h"
#include "platform/secrets.h"
#include "text/utf8.h"

namespace kelvane {

void ScanPassword(std::string_view utf8, CodePageEncoder& encoder,
                  const std::function<void(const PasswordCharacter&)>& each) {
  PasswordCharacter current;
  for (std::size_t pos = 0; pos < utf8.size();) {
    current.start = pos;
    current.character = DecodeUtf8(utf8, pos);
    // A failed decode steps over one byte here, so the loop still ends on malformed text.
    if (!current.character) ++pos;
    current.end = pos;
    std::optional<std::string> codes;
    if (current.character) codes = encoder.Encode(*current.character);
    // Wiped before clear(), which only drops the length and would leave the bytes in the buffer.
    WipeString(current.codes);
    current.codes.clear();
    if (codes) {
      current.codes = *codes;
      WipeString(*codes);
    }
    each(current);
  }
  WipeString(current.codes);
}

std::variant<std::string, PasswordFault> CheckPassword(std::string_view utf8, int codePage) {
  if (utf8.empty()) return PasswordFault::Empty;
  CodePageEncoder encoder(codePage);
  std::string codes;
  // Never more bytes than UTF-8 takes, so it never moves and leaves no copy behind.
  codes.reserve(utf8.size());
  bool mapped = true;
  ScanPassword(utf8, encoder, [&](const PasswordCharacter& c) {
    // Once false it stays false, so nothing after an unmapped character is gathered.
    mapped = mapped && !c.codes.empty();
    if (mapped) codes += c.codes;
  });
  // A character it cannot take is told before the length.
  const std::optional<PasswordFault> fault = !mapped ? std::optional(PasswordFault::NotInCodePage)
                                             : codes.size() > MaxPasswordLength
                                                 ? std::optional(PasswordFault::TooLong)
                                                 : std::nullopt;
  if (fault) {
    WipeString(codes);
    return *fault;
  }
  return codes;
}

const char* PasswordCharactersText(int codePage) {
  static const std::map<int, std::string> texts = [] {
    std::map<int, std::string> all;
    for (const int page : AnsiCodePages) {
      all[page] = "Error: The password can hold only characters of the Windows-" +
                  std::to_string(page) + " character set";
    }
    return all;
  }();
  // The map is static and never changes once built, so the pointer stays valid; a page outside
  // AnsiCodePages makes at() throw.
  return texts.at(codePage).c_str();
}

}  // namespace kelvane
