#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "age/header.h"
#include "age/keys.h"
#include "age/primitives.h"
#include "age/secret.h"

// SSH keys as age takes them: ssh-ed25519 and ssh-rsa public keys as recipients, their private
// keys (OpenSSH's own form, plain or sealed with a passphrase, and PEM RSA keys) as identities.
namespace kelvane::age {

// Below this an RSA key is refused, as age does.
inline constexpr unsigned SmallestRsaBits = 2048;

// Whether the text is an SSH public key line ("ssh-..." or another OpenSSH key type), which
// ParseSshPublicKey then reads.
bool LooksLikeSshPublicKey(std::string_view line);
// The key's wire form, from a line "TYPE BASE64 [COMMENT]" of an ssh-ed25519 or ssh-rsa key (RSA
// of SmallestRsaBits or more). Throws AgeError, with no path, whose text completes "'...' is ".
Bytes ParseSshPublicKey(std::string_view line);
// The key as a public key line: "TYPE BASE64".
std::string SshPublicKeyText(const Bytes& wire);
// "ssh-ed25519" or "ssh-rsa": the first string of a wire form.
std::string SshKeyType(const Bytes& wire);

Stanza SshStanza(const Bytes& wire, const FileKey& fileKey);

// A private SSH key, open, or sealed until its passphrase is given.
struct SshIdentity {
  Bytes wire;  // its public key
  std::string path;
  bool sealed = false;
  Bytes sealedFile;  // the key file's decoded bytes, while sealed
  Key32 x25519;      // ssh-ed25519: the X25519 form of the secret
  PublicKey x25519Public{};
  RsaKey rsa;  // ssh-rsa

  ~SshIdentity();
};

// Whether the text is a private SSH key file (OpenSSH or PEM), or an SSH public key line.
bool IsSshPrivateKeyFile(std::string_view text);
bool IsSshPublicKeyFile(std::string_view text);

// The key of a private key file. Throws AgeError naming `path` for a file it cannot take.
SshIdentity ReadSshIdentity(std::string_view text, const std::string& path);
// Opens a sealed key; false when the passphrase is wrong.
bool OpenSshIdentity(SshIdentity& identity, std::string_view passphrase);

// Whether the stanza is one for the key (its type and tag); throws AgeError naming `path` for a
// stanza of the key's type that breaks the format.
bool IsStanzaFor(const Stanza& stanza, const SshIdentity& identity, const std::string& path);
// The file key from a stanza for the opened key, or nothing.
std::optional<FileKey> UnwrapSsh(const Stanza& stanza, const SshIdentity& identity,
                                 const std::string& path);

}  // namespace kelvane::age
