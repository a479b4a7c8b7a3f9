/*
 * Wipes a string's whole buffer by first growing it to capacity, which needs no reallocation.
 */
#include "platform/secrets.h"

namespace kelvane {

void WipeString(std::string& text) noexcept {
  text.resize(text.capacity());
  WipeMemory(text.data(), text.size());
  text.clear();
}

}  // namespace kelvane
