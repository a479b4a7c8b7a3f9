#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvane {

// Bytes taken from a file, as a message may show them: printable UTF-8 as it is and a backslash
// doubled; control characters as \n, \r, \t or \xHH, bytes that are no UTF-8 as \xHH, C1 controls
// and the invisible characters that reorder or hide text (bidi and zero-width ones) as \uHHHH. So
// a file cannot move the cursor, retitle the terminal, end the line or pass for the rest of the
// message. Past `most` characters it is cut, and "…" follows.
std::string ShownContent(std::string_view bytes, std::size_t most = 64);

}  // namespace kelvane
