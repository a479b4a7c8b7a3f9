#include "age/recipients.h"

#include "age/age_error.h"

namespace kelvane::age {

Recipient ParseRecipient(std::string_view text) {
  if (const auto key = DecodeRecipient(text)) {
    Recipient recipient;
    recipient.x25519 = *key;
    return recipient;
  }
  throw AgeError("no age recipient (age1...)");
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
  return X25519Stanza(fileKey, recipient.x25519);
}

}  // namespace kelvane::age
