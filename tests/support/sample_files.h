#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvane::testing {

// Files a decrypt gives back when the password was right: kinds that must not draw the warning.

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

// A valid ZIP archive holding `contents` stored (not compressed) under `name`: its bytes are as
// evenly spread as the contents, so only its type tells it from noise.
inline std::vector<std::uint8_t> StoredZip(const std::string& name,
                                           const std::vector<std::uint8_t>& contents) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t b : contents) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  std::vector<std::uint8_t> zip;
  const auto put16 = [&](std::uint32_t v) {
    for (int i = 0; i < 2; ++i) zip.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) zip.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto size = static_cast<std::uint32_t>(contents.size());
  const auto nameSize = static_cast<std::uint32_t>(name.size());
  // Version 1.0, no flags, stored, 1980-01-01 00:00, CRC-32, sizes, name length, no extra field.
  const auto common = [&] {
    put16(10), put16(0), put16(0), put16(0), put16(0x21), put32(crc), put32(size), put32(size);
    put16(nameSize), put16(0);
  };
  put32(0x04034B50);  // local file header
  common();
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), contents.begin(), contents.end());
  const auto directory = static_cast<std::uint32_t>(zip.size());
  put32(0x02014B50), put16(20);  // central directory header, made by version 2.0
  common();
  put16(0), put16(0), put16(0), put32(0), put32(0);  // comment, disk, attributes, header at 0
  zip.insert(zip.end(), name.begin(), name.end());
  const auto directorySize = static_cast<std::uint32_t>(zip.size()) - directory;
  put32(0x06054B50), put16(0), put16(0), put16(1), put16(1);  // end of central directory
  put32(directorySize), put32(directory), put16(0);
  return zip;
}

}  // namespace kelvane::testing
