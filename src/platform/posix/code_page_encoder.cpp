// The code pages through glibc's iconv, mended where it differs from Windows. Compared with what
// Windows' own conversion gives (WideCharToMultiByte with WC_NO_BEST_FIT_CHARS, under Wine) for
// every character of the Basic Multilingual Plane (scripts/compare-code-pages), glibc
// - leaves the bytes undefined that Windows maps to the C1 controls of the same number;
// - lacks U+05BA (Hebrew point holam haser for vav), 0xCA in 1255;
// - writes the double box-drawing lines U+2550, U+255E, U+2561, U+256A in 950 as 0xA2A4..0xA2A7,
//   where Windows writes them as 0xF9F9, 0xF9E9, 0xF9EB, 0xF9EA;
// - writes characters 1255 and 1258 lack as a base letter and a combining mark (U+1EBF "ế" in 1258
//   as 0xEA 0xEC), which Windows refuses, and maps some characters one way only (U+00A5 "¥" to
//   0x5C in 932, which reads back as "\"): both are refused by the checks below.

#include "platform/code_page_encoder.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "platform/secrets.h"
#include "text/code_page.h"
#include "text/cp1252.h"

namespace kelvane {
namespace {

// The bytes 0x80 to 0x9F each code page leaves undefined; Windows maps them to U+0080 to U+009F.
struct UndefinedBytes {
  int codePage;
  std::string_view bytes;
};
constexpr UndefinedBytes kUndefinedBytes[] = {
    {874,
     "\x81\x82\x83\x84\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\x90\x98\x99\x9A\x9B\x9C\x9D\x9E"
     "\x9F"},
    {1250, "\x81\x83\x88\x90\x98"},
    {1251, "\x98"},
    {1253, "\x81\x88\x8A\x8C\x8D\x8E\x8F\x90\x98\x9A\x9C\x9D\x9E\x9F"},
    {1254, "\x81\x8D\x8E\x8F\x90\x9D\x9E"},
    {1255, "\x81\x8A\x8C\x8D\x8E\x8F\x90\x9A\x9C\x9D\x9E\x9F"},
    {1257, "\x81\x83\x88\x8A\x8C\x90\x98\x9A\x9C\x9F"},
    {1258, "\x81\x8A\x8D\x8E\x8F\x90\x9A\x9D\x9E"},
    {932, "\x80"},
    {949, "\x80"},
};

struct WindowsMapping {
  int codePage;
  char32_t character;
  std::string_view bytes;
};
constexpr WindowsMapping kWindowsMappings[] = {
    {1255, 0x05BA, "\xCA"},    {950, 0x2550, "\xF9\xF9"}, {950, 0x255E, "\xF9\xE9"},
    {950, 0x2561, "\xF9\xEB"}, {950, 0x256A, "\xF9\xEA"},
};

// Runs `cd` over the whole input and flushes it; false when it refuses.
bool Convert(iconv_t cd, std::string_view in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[32];
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0 ||
      iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
    return false;
  }
  out.assign(buffer, static_cast<std::size_t>(outPtr - buffer));
  WipeMemory(buffer, sizeof buffer);
  return true;
}

std::string Utf32(char32_t character) {
  return {static_cast<char>(character >> 24), static_cast<char>(character >> 16),
          static_cast<char>(character >> 8), static_cast<char>(character)};
}

}  // namespace

class Iconv : public CodePageEncoder::Converter {
 public:
  explicit Iconv(int page) : codePage(page) {
    const std::string name = "CP" + std::to_string(codePage);
    to = iconv_open(name.c_str(), "UTF-32BE");
    from = iconv_open("UTF-32BE", name.c_str());
    if (to == reinterpret_cast<iconv_t>(-1) || from == reinterpret_cast<iconv_t>(-1)) {
      Close();
      throw std::runtime_error("the system cannot convert text to code page " +
                               std::to_string(codePage));
    }
  }
  ~Iconv() override { Close(); }
  void Close() {
    if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
    if (from != reinterpret_cast<iconv_t>(-1)) iconv_close(from);
    to = from = reinterpret_cast<iconv_t>(-1);
  }

  std::optional<std::string> Encode(char32_t character) override;

  int codePage;
  iconv_t to = reinterpret_cast<iconv_t>(-1);
  iconv_t from = reinterpret_cast<iconv_t>(-1);
};

std::unique_ptr<CodePageEncoder::Converter> CodePageEncoder::OpenConverter(int codePage) {
  return std::make_unique<Iconv>(codePage);
}

std::optional<std::string> Iconv::Encode(char32_t character) {
  for (const WindowsMapping& mapping : kWindowsMappings) {
    if (mapping.codePage == codePage && mapping.character == character) {
      return std::string(mapping.bytes);
    }
  }
  if (character >= 0x80 && character <= 0x9F) {
    for (const UndefinedBytes& undefined : kUndefinedBytes) {
      const char byte = static_cast<char>(character);
      if (undefined.codePage == codePage && undefined.bytes.find(byte) != std::string_view::npos) {
        return std::string(1, byte);
      }
    }
  }
  // A password's characters pass through here: nothing of them is left behind.
  std::string wide = Utf32(character);
  std::string bytes;
  std::string back;
  const WipeOnExit wipeWide(wide);
  const WipeOnExit wipeBack(back);
  if (!Convert(to, wide, bytes)) return std::nullopt;
  // Only one character's worth, and only what reads back as the same character: no letter and
  // combining mark in place of one character, no one-way mapping.
  if (bytes.empty() || bytes.size() > (IsDoubleByteCodePage(codePage) ? 2u : 1u) ||
      !Convert(from, bytes, back) || back != wide) {
    WipeString(bytes);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace kelvane
