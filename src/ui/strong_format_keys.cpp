#include "ui/strong_format_keys.h"

#include <stdexcept>

#include "age/age_error.h"
#include "age/keys.h"
#include "platform/file.h"
#include "platform/secrets.h"

namespace kelvane {

std::vector<std::string> RecipientsOfBox(const std::string& text) {
  std::vector<std::string> keys;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    if (!age::DecodeRecipient(line)) {
      throw std::runtime_error("line " + std::to_string(number) +
                               " of the public keys is no public key");
    }
    keys.push_back(line);
  }
  return keys;
}

std::vector<std::string> PublicKeysOfIdentityFile(const std::string& path,
                                                  const KeyPassphraseAsk&) {
  File file = File::OpenForReading(path);
  std::string text(1 << 20, '\0');
  const WipeOnExit wipeText(text);
  text.resize(file.ReadFully(text.data(), text.size()));
  file.Close();
  std::vector<std::string> keys;
  for (const age::Key32& identity : age::ParseIdentities(text, path)) {
    keys.push_back(age::EncodeRecipient(age::RecipientOf(identity)));
  }
  return keys;
}

std::string NewKeyPair(const std::string& path, const std::string&) {
  return GenerateIdentity(path, nullptr);
}

void SetKeyPassphraseAsk(AgeDecryptRequest&, KeyPassphraseAsk) {}

}  // namespace kelvane
