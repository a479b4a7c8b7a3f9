#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "age/byte_stream.h"
#include "age/primitives.h"

namespace kelvane::age {

inline constexpr std::string_view VersionLine = "age-encryption.org/v1\n";
inline constexpr std::string_view VersionPrefix = "age-encryption.org/";

// Bounds on what a header may hold, far above any real file's, so a hostile one is refused
// after little reading.
inline constexpr std::size_t MaxHeaderLine = 16 << 10;
inline constexpr std::size_t MaxStanzas = 1024;
inline constexpr std::size_t MaxStanzaBody = 64 << 10;
inline constexpr std::size_t MaxHeaderSize = 1 << 20;

struct Stanza {
  // The type first, then its other arguments.
  std::vector<std::string> arguments;
  Bytes body;
};

struct Header {
  std::vector<Stanza> stanzas;
  // All its bytes up to and including the "---" of the MAC line: what the MAC covers.
  std::string macCovered;
  Digest mac{};
};

// Reads the header from `source`, which is left at the payload's first byte. Throws AgeError
// naming `path` when it breaks the format.
Header ReadHeader(BufferedSource& source, const std::string& path);

// The header's text up to and including "---", for `stanzas`.
std::string HeaderText(const std::vector<Stanza>& stanzas);

// The MAC of a header: HMAC-SHA-256 under a key derived from the file key.
Digest HeaderMac(const FileKey& fileKey, const std::string& macCovered);

// Writes the whole header, MAC line included.
void WriteHeader(ByteSink& sink, const std::vector<Stanza>& stanzas, const FileKey& fileKey);

}  // namespace kelvane::age
