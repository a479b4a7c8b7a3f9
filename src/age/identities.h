#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "age/header.h"
#include "age/keys.h"
#include "age/ssh_keys.h"

namespace kelvane::age {

// Asks for the passphrase of an identity file that has one; nothing when the user cancels.
using AskKeyPassphrase = std::function<std::optional<std::string>(const std::string& identityFile)>;

// The keys a decrypt may open a file with, from any number of identity files.
struct Identities {
  std::vector<Key32> x25519;
  std::vector<SshIdentity> ssh;
  // Asked for the passphrase of a sealed SSH key once a stanza is for it, as age asks.
  AskKeyPassphrase ask;
  // Each key's recipient as text, in the order the files gave them.
  std::vector<std::string> recipients;
};

// A key file's bytes: refused when too large for one.
std::string ReadKeyFile(const std::string& path);

// Adds the keys of the identity file `path`, whose bytes are `text`: age identities, one a line,
// or such a file sealed with a passphrase (binary or armored), for which `ask` is called; or a
// private SSH key, whose passphrase, if any, Unwrap asks for. Throws AgeError naming `path` when
// the file is no identity file, the passphrase is wrong or not given.
void AddIdentities(std::string_view text, const std::string& path, const AskKeyPassphrase& ask,
                   Identities& into);

// The file key from the first stanza one of the identities opens, or nothing. Throws AgeError
// naming `path` for a file sealed with a passphrase, and for stanzas that break the format.
std::optional<FileKey> Unwrap(const Header& header, Identities& identities,
                              const std::string& path);

// An age file in memory sealed with the passphrase: armored, or binary.
std::string SealWithPassphrase(std::string_view plain, std::string_view passphrase, int workFactor,
                               bool armor);
// What such a file holds (binary or armored), or nothing when the passphrase is wrong. Throws
// AgeError naming `path` when it is no age file sealed with a passphrase. The result is a
// secret: the caller wipes it.
std::optional<std::string> OpenWithPassphrase(std::string_view file, std::string_view passphrase,
                                              const std::string& path);

}  // namespace kelvane::age
