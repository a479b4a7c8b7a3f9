/*
 * Encodes single characters for CodePageEncoder: code page 1252 goes through the program's own
 * table, the others through a system converter that the constructor opens once and every later
 * call shares.
 */
#include <stdexcept>

#include "platform/code_page_encoder.h"
#include "text/code_page.h"
#include "text/cp1252.h"

namespace kelvane {

namespace {

bool PrivateUse(char32_t character) {
  // U+E000 to U+F8FF, and all from U+F0000 up: U+F900 passes, U+F0000 does not.
  return (character >= 0xE000 && character <= 0xF8FF) || character >= 0xF0000;
}

}  // namespace

CodePageEncoder::CodePageEncoder(int codePage) : codePage_(codePage) {
  if (!IsAnsiCodePage(codePage)) {
    throw std::invalid_argument("no ANSI code page: " + std::to_string(codePage));
  }
  if (codePage != 1252) converter_ = OpenConverter(codePage);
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
  // Only code pages other than 1252 get here, the ones the constructor opened a converter for.
  return converter_->Encode(character);
}

}  // namespace kelvane
