#include <cstdint>
#include <optional>

#include "text/quoted_name.h"
#include "text/utf8.h"

namespace kelvane {
namespace {

// One character of the name: a UTF-8 sequence, or a single byte that is none.
struct Unit {
  std::string_view bytes;
  bool printable;
};

Unit NextUnit(std::string_view rest) {
  const auto lead = static_cast<std::uint8_t>(rest[0]);
  if (lead < 0x80) return {rest.substr(0, 1), lead >= 0x20 && lead != 0x7F};
  std::size_t length = 0;
  const std::optional<char32_t> code = DecodeUtf8(rest, length);
  if (!code) return {rest.substr(0, 1), false};
  return {rest.substr(0, length), *code >= 0xA0};  // U+0080 to U+009F are the C1 controls
}

// The letter of the escapes a shell's $'...' knows by name, or 0.
char NamedEscape(char c) {
  switch (c) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\v':
      return 'v';
    default:
      return 0;
  }
}

bool IsSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("%+,-./:]_").find(c) != std::string_view::npos;
}

}  // namespace

std::string ShellQuotedName(std::string_view name) {
  if (name.empty()) return "''";

  // Whether it needs quotes at all, and whether double quotes would do: they do when its only
  // special character is the single quote.
  bool quote = false;
  bool singleQuote = false;
  bool doubleQuotesDo = true;
  for (std::size_t i = 0; i < name.size();) {
    const Unit unit = NextUnit(name.substr(i));
    const char c = unit.bytes[0];
    bool special = !unit.printable;
    bool doubleQuotable = unit.printable;
    if (unit.bytes.size() == 1 && unit.printable) {
      if (c == '\'') {
        special = singleQuote = true;
      } else if (c == ':' || c == ' ') {
        special = true;  // the colon, so the name cannot pass for the end of the prefix
      } else if (c == '#' || c == '~') {
        special = doubleQuotable = i == 0;  // a comment or a home folder only at the start
      } else if (c == '{' || c == '}') {
        special = doubleQuotable = name.size() == 1;
      } else if (!IsSafe(c) && c != '@') {
        special = std::string_view("!\"$&()*;<=>?[\\^`|").find(c) != std::string_view::npos;
        doubleQuotable = !special;
      }
    }
    quote = quote || special;
    doubleQuotesDo = doubleQuotesDo && doubleQuotable;
    i += unit.bytes.size();
  }
  if (!quote) return std::string(name);
  if (singleQuote && doubleQuotesDo) return '"' + std::string(name) + '"';

  std::string quoted = "'";
  bool inEscapes = false;  // within $'...'
  for (std::size_t i = 0; i < name.size();) {
    const Unit unit = NextUnit(name.substr(i));
    i += unit.bytes.size();
    if (!unit.printable) {
      if (!inEscapes) quoted += "'$'";
      inEscapes = true;
      for (const char byte : unit.bytes) {
        quoted += '\\';
        if (const char letter = NamedEscape(byte)) {
          quoted += letter;
        } else {
          const auto b = static_cast<std::uint8_t>(byte);
          quoted += static_cast<char>('0' + (b >> 6));
          quoted += static_cast<char>('0' + ((b >> 3) & 7));
          quoted += static_cast<char>('0' + (b & 7));
        }
      }
      continue;
    }
    if (unit.bytes == "'") {
      quoted += "'\\''";  // ends the quotes, an escaped quote, opens them again
      inEscapes = false;
      continue;
    }
    if (inEscapes) quoted += "''";
    inEscapes = false;
    quoted += unit.bytes;
  }
  return quoted + "'";
}

}  // namespace kelvane
