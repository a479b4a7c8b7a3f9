#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "age/header.h"
#include "age/secret.h"

namespace kelvane::age {

using PublicKey = std::array<std::uint8_t, 32>;

// The work factor new passphrase files get, and the highest one a file may ask for: each step
// doubles scrypt's time and memory (2^22 takes 4 GiB).
inline constexpr int DefaultWorkFactor = 18;
inline constexpr int MaxWorkFactor = 22;

// X25519 keys as text: "age1..." for a recipient, in lower case, and "AGE-SECRET-KEY-1..." for an
// identity, in upper case; each is refused in the other case.
std::string EncodeRecipient(const PublicKey& key);
std::optional<PublicKey> DecodeRecipient(std::string_view text);
// The returned text is a secret: the caller wipes it.
std::string EncodeIdentity(const Key32& secret);
std::optional<Key32> DecodeIdentity(std::string_view text);

PublicKey RecipientOf(const Key32& identity);
Key32 NewIdentity();

// Each line of `text` that is neither empty nor a comment, without its line end, with its number.
template <class Take>
void ForEachKeyLine(std::string_view text, Take take) {
  std::size_t start = 0;
  for (std::size_t number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;
    if (line.empty() || line.starts_with('#')) continue;
    take(line, number);
  }
}

// The keys of an identity file: one per line, with "#" comment lines and empty lines between.
// Throws AgeError naming `path` for any other line.
std::vector<Key32> ParseIdentities(std::string_view text, const std::string& path);

// A new identity file's text, as age-keygen writes it; `created` is the RFC 3339 time.
std::string IdentityFileText(const Key32& identity, const std::string& created);

// The file key sealed under a stanza's wrap key with ChaCha20-Poly1305 (nonce zero), and opened:
// nothing when the tag does not match.
Bytes WrapFileKey(const Key32& wrapKey, const FileKey& fileKey);
std::optional<FileKey> UnwrapFileKey(const Key32& wrapKey, const Bytes& body);

Stanza ScryptStanza(const FileKey& fileKey, std::string_view passphrase, int workFactor);
Stanza X25519Stanza(const FileKey& fileKey, const PublicKey& recipient);

// The file key from the header's scrypt stanza: nothing when the passphrase is wrong. Throws
// AgeError naming `path` when the header has no scrypt stanza, has others beside it, or its
// stanza is malformed or asks for a work factor above MaxWorkFactor: all before any scrypt work.
std::optional<FileKey> UnwrapScrypt(const Header& header, std::string_view passphrase,
                                    const std::string& path);
// The file key from the first X25519 stanza one of `identities` opens, or nothing. Stanzas of
// other types are passed over; X25519 stanzas that break the format, and a scrypt stanza, throw.
std::optional<FileKey> UnwrapX25519(const Header& header, const std::vector<Key32>& identities,
                                    const std::string& path);

// Whether the header is sealed with a passphrase.
bool HasScryptStanza(const Header& header);

}  // namespace kelvane::age
