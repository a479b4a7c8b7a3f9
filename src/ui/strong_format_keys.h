#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "age/age_runs.h"

// What the Strong Format window does with keys, over the strong format's key files.
namespace kelvane {

// Asks for the passphrase of a protected identity file; nothing when the person cancels.
using KeyPassphraseAsk = std::function<std::optional<std::string>(const std::string& identityFile)>;

// The public keys of the box, one a line, blank lines and "#" comments skipped. Throws naming the
// line of one that is no public key.
std::vector<std::string> RecipientsOfBox(const std::string& text);
// The public keys of an identity file, as text.
std::vector<std::string> PublicKeysOfIdentityFile(const std::string& path,
                                                  const KeyPassphraseAsk& ask);
// A new identity in the new file `path`, owner-only, protected by `passphrase` unless it is
// empty; returns its public key. Refuses to replace a file.
std::string NewKeyPair(const std::string& path, const std::string& passphrase);
// Makes the decrypt ask through `ask` for the passphrase of each protected identity file.
void SetKeyPassphraseAsk(AgeDecryptRequest& request, KeyPassphraseAsk ask);

}  // namespace kelvane
