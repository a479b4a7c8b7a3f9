#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kelvane {

// The runtime's conversion error for number boxes whose text is no integer.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The runtime's text-to-integer conversion: leading spaces, then either an optional sign and
// decimal digits in the signed 32-bit range, or "$" and up to 32 bits of hexadecimal digits read
// as a signed pattern, to the very end of the text. Anything else throws ConvertError.
std::int32_t StrToInt(const std::string& text);

}  // namespace kelvane
