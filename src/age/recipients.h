#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "age/header.h"
#include "age/keys.h"
#include "age/primitives.h"

namespace kelvane::age {

// A key a file is sealed to: an age X25519 recipient, or an SSH public key (ssh-ed25519, ssh-rsa).
struct Recipient {
  enum class Type { X25519, SshEd25519, SshRsa };
  Type type = Type::X25519;
  PublicKey x25519{};  // the X25519 key
  Bytes ssh;           // the SSH key in its wire form, for the SSH types
};

// One recipient as text: "age1..." or a whole "ssh-ed25519 AAAA... comment" line. Throws AgeError,
// with no path, whose text completes "'...' is " (as "no age recipient (age1...)").
Recipient ParseRecipient(std::string_view text);

// The recipients of a text of them, one a line, empty lines and "#" comments skipped; nothing for
// a text without any. Throws AgeError naming `name` and the line number of a bad line.
std::vector<Recipient> ParseRecipientLines(std::string_view text, const std::string& name);

// The stanza that gives the file key to the recipient.
Stanza StanzaFor(const Recipient& recipient, const FileKey& fileKey);

}  // namespace kelvane::age
