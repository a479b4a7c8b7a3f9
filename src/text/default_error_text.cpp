#include "text/default_error_text.h"

namespace kelvane {

std::string DefaultErrorText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace kelvane
