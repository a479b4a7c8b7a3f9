/*
 * Collects the keys of identity files, recovers a file key from a header with them, and seals or
 * opens whole age files in memory with a passphrase. AddIdentities tells the kind of file from its
 * bytes and fills an Identities; Unwrap then tries those keys on the stanzas of a parsed header. A
 * protected identity file is first opened by OpenWithPassphrase, and its plain text goes through
 * AddIdentities once more. Passphrases and plain text are wiped on the way out, also when an error
 * is thrown.
 */
#include "age/identities.h"

#include <memory>

#include "age/age_error.h"
#include "age/armor.h"
#include "age/byte_stream.h"
#include "age/payload.h"
#include "platform/file.h"
#include "platform/secrets.h"

namespace kelvane::age {
namespace {

// Key files are small; a larger one is no key file.
constexpr std::size_t kLargestKeyFile = 1 << 20;

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The passphrase of the identity file, asked; throws when it cannot be, or is not given.
std::string Ask(const AskKeyPassphrase& ask, const std::string& path) {
  if (!ask) {
    throw AgeError("the identity file is protected by a passphrase, and none can be asked for here",
                   path);
  }
  std::optional<std::string> passphrase = ask(path);
  if (!passphrase) throw AgeError("no passphrase given for the identity file", path);
  // A copy, and the asker's wiped: a moved short string may leave its bytes behind.
  std::string taken = *passphrase;
  WipeString(*passphrase);
  return taken;
}

AgeError WrongPassphrase(const std::string& path) {
  return AgeError("wrong passphrase for the identity file", path);
}

}  // namespace

std::string ReadKeyFile(const std::string& path) {
  File file = File::OpenForReading(path);
  // One byte above the limit is asked for, to tell a file of exactly 1 MiB, which passes, from a
  // larger one, which fills the extra byte.
  std::string text(kLargestKeyFile + 1, '\0');
  const std::size_t filled = file.ReadFully(text.data(), text.size());
  file.Close();
  if (filled > kLargestKeyFile) {
    WipeString(text);
    throw AgeError("too large for a key file", path);
  }
  text.resize(filled);
  return text;
}

void AddIdentities(std::string_view text, const std::string& path, const AskKeyPassphrase& ask,
                   Identities& into) {
  // Replaces the one from an earlier file, so Unwrap asks for all sealed SSH keys through the
  // latest.
  into.ask = ask;
  // The first 1 KiB is enough to tell the form; substr takes less where the text is shorter.
  if (DetectAgeForm(BytesOf(text.substr(0, 1 << 10))) != AgeForm::None) {
    std::string passphrase = Ask(ask, path);
    const WipeOnExit wipePassphrase(passphrase);
    std::optional<std::string> plain = OpenWithPassphrase(text, passphrase, path);
    if (!plain) throw WrongPassphrase(path);
    const WipeOnExit wipePlain(*plain);
    // What it holds is an identity file of its own, but never a protected one again.
    if (DetectAgeForm(BytesOf(std::string_view(*plain).substr(0, 1 << 10))) != AgeForm::None) {
      throw AgeError("the protected identity file holds another age file", path);
    }
    // Goes one level deep at most, because of the check above. The same path is passed on, so
    // errors in the inner text name the file the user gave.
    AddIdentities(*plain, path, ask, into);
    return;
  }
  if (IsSshPrivateKeyFile(text)) {
    into.ssh.push_back(ReadSshIdentity(text, path));
    into.recipients.push_back(SshPublicKeyText(into.ssh.back().wire));
    return;
  }
  if (IsSshPublicKeyFile(text)) {
    throw AgeError("the identity file holds an SSH public key; give its private key", path);
  }
  // Comes last because ParseIdentities throws on a line it does not know, which would hide the SSH
  // cases above. The whole text is parsed before the first key is added, so a bad line adds none.
  for (Key32& key : ParseIdentities(text, path)) {
    into.recipients.push_back(EncodeRecipient(RecipientOf(key)));
    into.x25519.push_back(key);
  }
}

std::optional<FileKey> Unwrap(const Header& header, Identities& identities,
                              const std::string& path) {
  // Run first, and over all stanzas, so that no passphrase is asked for when a plain key opens the
  // file. It also refuses files sealed with a passphrase, so it is needed even with no X25519
  // keys.
  if (auto fileKey = UnwrapX25519(header, identities.x25519, path)) return fileKey;
  for (const Stanza& stanza : header.stanzas) {
    for (SshIdentity& identity : identities.ssh) {
      if (!IsStanzaFor(stanza, identity, path)) continue;
      if (identity.sealed) {
        std::string passphrase = Ask(identities.ask, identity.path);
        const WipeOnExit wipePassphrase(passphrase);
        // A wrong passphrase ends the whole attempt; later identities are not tried.
        if (!OpenSshIdentity(identity, passphrase)) throw WrongPassphrase(identity.path);
      }
      // A stanza that matches but does not open is no error: the search goes on with the next
      // identity, then the next stanza.
      if (auto fileKey = UnwrapSsh(stanza, identity, path)) return fileKey;
    }
  }
  return std::nullopt;
}

std::string SealWithPassphrase(std::string_view plain, std::string_view passphrase, int workFactor,
                               bool armor) {
  FileKey fileKey;
  RandomBytes(fileKey.data(), fileKey.size());
  const std::vector<Stanza> stanzas{ScryptStanza(fileKey, passphrase, workFactor)};
  std::string file;
  StringSink out(file);
  // The armor is an optional layer between the writers and the string; `sink` is whichever of the
  // two they should write to.
  std::optional<ArmorSink> armorSink;
  if (armor) armorSink.emplace(out);
  ByteSink& sink = armor ? static_cast<ByteSink&>(*armorSink) : out;
  WriteHeader(sink, stanzas, fileKey);
  PayloadWriter payload(fileKey, sink);
  payload.Write(BytesOf(plain).data(), plain.size());
  // The payload is finished before the armor, since its last bytes still have to pass through it.
  payload.Finish();
  if (armorSink) armorSink->Finish();
  return file;
}

std::optional<std::string> OpenWithPassphrase(std::string_view file, std::string_view passphrase,
                                              const std::string& path) {
  MemorySource bytes(BytesOf(file));
  BufferedSource outer(bytes);
  // Both are owned here so that what Unarmored puts in them lives as long as the reference it
  // returns.
  std::unique_ptr<ArmorSource> armor;
  std::unique_ptr<BufferedSource> inner;
  BufferedSource& source = Unarmored(outer, path, armor, inner);
  const Header header = ReadHeader(source, path);
  const std::optional<FileKey> fileKey = UnwrapScrypt(header, passphrase, path);
  if (!fileKey) return std::nullopt;
  // Checked before any payload is read. The passphrase has already opened the stanza at this
  // point, so a mismatch is reported as damage and not as a wrong passphrase.
  if (!EqualInConstantTime(HeaderMac(*fileKey, header.macCovered), header.mac)) {
    throw AgeError("the age file's header is damaged (its MAC does not match)", path);
  }
  // Held whole from the start, so that no copy of it is left behind as it grows.
  std::string plain;
  plain.reserve(file.size());
  // A later part of the payload can fail after earlier ones were decrypted and appended; those are
  // wiped before the error goes on.
  try {
    ReadPayload(*fileKey, source, path, [&](const std::uint8_t* data, std::size_t size) {
      plain.append(reinterpret_cast<const char*>(data), size);
    });
  } catch (...) {
    WipeString(plain);
    throw;
  }
  return plain;
}

}  // namespace kelvane::age
