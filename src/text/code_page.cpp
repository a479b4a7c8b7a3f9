#include "text/code_page.h"

#include <algorithm>
#include <stdexcept>

#include "platform/secrets.h"
#include "text/cp1252.h"
#include "text/utf8.h"

namespace kelvane {

bool IsAnsiCodePage(int codePage) {
  return std::find(AnsiCodePages.begin(), AnsiCodePages.end(), codePage) != AnsiCodePages.end();
}

std::string AnsiCodePageList() {
  std::string list;
  for (const int codePage : AnsiCodePages) {
    if (!list.empty()) list += ", ";
    list += std::to_string(codePage);
  }
  return list;
}

namespace {

bool PrivateUse(char32_t character) {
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
  return converter_->Encode(character);
}

std::optional<std::string> CodePageEncoder::EncodeUtf8(std::string_view utf8) {
  std::string result;
  // Never more bytes than UTF-8 takes, so it never moves and leaves no copy behind.
  result.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::optional<char32_t> character = DecodeUtf8(utf8, pos);
    if (!character) return std::nullopt;
    std::optional<std::string> bytes = Encode(*character);
    if (!bytes) {
      WipeString(result);
      return std::nullopt;
    }
    result += *bytes;
    WipeString(*bytes);
  }
  return result;
}

}  // namespace kelvane
