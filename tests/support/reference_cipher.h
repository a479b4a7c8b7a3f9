#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvane::testing {

// What Python's codecs and a separate writing-out of the file format give
// (tests/support/reference_cipher.py, run by Debian's /usr/bin/python3): results worked out
// apart from the program's own encoder and cipher. Throw std::runtime_error when the script fails.

// Each UTF-8 text's bytes in the code page, or nothing where Python refuses a character.
std::vector<std::optional<std::string>> ReferenceEncode(int codePage,
                                                        const std::vector<std::string>& texts);

// Writes the file `input` encrypted with the password (UTF-8) to `output`.
void ReferenceEncrypt(int codePage, const std::string& password, const std::string& input,
                      const std::string& output);

}  // namespace kelvane::testing
