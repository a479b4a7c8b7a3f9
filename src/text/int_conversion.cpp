#include "text/int_conversion.h"

namespace kelvane {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t StrToInt(const std::string& text) {
  const auto fail = [&text]() -> std::int32_t {
    throw ConvertError("'" + text + "' is not a valid integer value");
  };
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return fail();

  if (text[i] == '$') {
    ++i;
    if (i == text.size()) return fail();
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0) return fail();
      value = value * 16 + static_cast<unsigned>(digit);
      if (value > 0xFFFFFFFFu) return fail();
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  if (i == text.size()) return fail();
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return fail();
    value = value * 10 + (c - '0');
    if (value > limit) return fail();
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace kelvane
