#include "age/recipients.h"

#include "age/age_error.h"
#include "age/ssh_keys.h"

namespace kelvane::age {

Recipient ParseRecipient(std::string_view text) {
  if (const auto key = DecodeRecipient(text)) {
    Recipient recipient;
    recipient.x25519 = *key;
    return recipient;
  }
  if (LooksLikeSshPublicKey(text)) {
    Recipient recipient;
    recipient.ssh = ParseSshPublicKey(text);
    recipient.type = SshKeyType(recipient.ssh) == "ssh-rsa" ? Recipient::Type::SshRsa
                                                            : Recipient::Type::SshEd25519;
    return recipient;
  }
  throw AgeError("no age recipient (age1...) or SSH public key (ssh-ed25519, ssh-rsa)");
}

std::vector<Recipient> ParseRecipientLines(std::string_view text, const std::string& name) {
  std::vector<Recipient> recipients;
  ForEachKeyLine(text, [&](std::string_view line, std::size_t number) {
    try {
      recipients.push_back(ParseRecipient(line));
    } catch (const AgeError& error) {
      throw AgeError("line " + std::to_string(number) + " is " + error.what(), name);
    }
  });
  return recipients;
}

Stanza StanzaFor(const Recipient& recipient, const FileKey& fileKey) {
  if (recipient.type == Recipient::Type::X25519) return X25519Stanza(fileKey, recipient.x25519);
  return SshStanza(recipient.ssh, fileKey);
}

}  // namespace kelvane::age
