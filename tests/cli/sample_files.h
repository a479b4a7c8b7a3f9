#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvane::testing {

// Plain files of known kinds, as users encrypt them.

// Numbered lines of English text, `size` bytes.
inline std::vector<std::uint8_t> TextBytes(std::size_t size) {
  std::string text;
  for (int line = 1; text.size() < size; ++line) {
    text += "Line " + std::to_string(line) +
            " of the quarterly report: sales rose in the north and fell in the south.\n";
  }
  text.resize(size);
  return {text.begin(), text.end()};
}

}  // namespace kelvane::testing
