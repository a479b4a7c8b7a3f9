#include "age/age_runs.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "age/age_error.h"
#include "age/armor.h"
#include "age/byte_stream.h"
#include "age/header.h"
#include "age/identities.h"
#include "age/payload.h"
#include "age/recipients.h"
#include "burn/burner.h"
#include "cipher/cipher_runs.h"
#include "cipher/password_seeds.h"
#include "keystream/random_source.h"
#include "keystream/wipe.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/io_error.h"
#include "recover/file_patterns.h"

namespace kelvane {
namespace {

using age::AgeError;
using age::BufferedSource;

// Reads and writes go in blocks of this size; progress is told after each.
constexpr std::size_t kBlock = 1 << 20;
}  // namespace

// The output side of an encrypt or a migrate: the header written, then the payload as it comes,
// through the armor where asked.
struct AgeRuns::Sealer {
  Sealer(age::ByteSink& out, const std::vector<age::Stanza>& stanzas, const age::FileKey& fileKey,
         bool armor)
      : outSink(out) {
    age::ByteSink* sink = &outSink;
    if (armor) {
      armorSink.emplace(outSink);
      sink = &*armorSink;
    }
    age::WriteHeader(*sink, stanzas, fileKey);
    payload.emplace(fileKey, *sink);
  }
  void Finish() {
    payload->Finish();
    if (armorSink) armorSink->Finish();
    outSink.Flush();
  }

  age::ByteSink& outSink;
  std::optional<age::ArmorSink> armorSink;
  std::optional<age::PayloadWriter> payload;
};

// Where a run's bytes come from: the input file, or the source given in its place.
class AgeRuns::Input {
 public:
  Input(const std::string& path, age::ByteSource* source) : source_(source) {
    if (source_ != nullptr) return;
    file_.emplace(File::OpenForReading(path));
    fileSource_.emplace(*file_);
    source_ = &*fileSource_;
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  age::ByteSource& Source() { return *source_; }
  // Up to `count` bytes; 0 only at the end.
  std::size_t Read(std::uint8_t* data, std::size_t count) { return source_->Read(data, count); }
  // For the progress: a stream's is not known (0).
  std::uint64_t Size() const { return file_ ? static_cast<std::uint64_t>(file_->Size()) : 0; }
  void Close() {
    if (file_) file_->Close();
  }

 private:
  std::optional<File> file_;
  std::optional<age::FileSource> fileSource_;
  age::ByteSource* source_;
};

// Where a run's bytes go: a new file that takes the output's name once whole, or the sink given in
// its place.
class AgeRuns::Output {
 public:
  Output(AgeRuns& runs, const std::string& path, age::ByteSink* sink, bool plain) : sink_(sink) {
    if (sink_ != nullptr) return;
    // Only plain bytes need overwriting when a result is given up.
    result_.emplace(PendingFile::CreateResult(path, name_, WipeOnDiscard(runs.JunkBlock),
                                              plain ? WipeOnDiscard(runs.JunkBlock) : nullptr));
    sink_ = &fileSink_.emplace(result_->Contents());
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  age::ByteSink& Sink() { return *sink_; }
  bool IsStream() const { return !result_; }
  // Published: synced, named, and the folder synced.
  void Publish() {
    if (result_) result_->Publish(name_);
  }

 private:
  std::string name_;
  // Declared before the sink that writes into it, so that the sink goes first.
  std::optional<PendingFile> result_;
  std::optional<age::FileSink> fileSink_;
  age::ByteSink* sink_;
};

namespace {
// Whether a run would write over the very file it reads; never so for a stream.
bool WritesOverItsInput(const std::string& input, const std::string& output,
                        const age::ByteSource* source, const age::ByteSink* sink) {
  return source == nullptr && sink == nullptr && SameFile(input, output);
}
}  // namespace

std::optional<const char*> AgeRuns::SealingRefusal(const AgeSealing& sealing) {
  if (!sealing.recipients.empty() || !sealing.recipientFiles.empty()) return std::nullopt;
  if (sealing.passphrase.empty()) return text::NoPassphrase;
  if (sealing.passphrase != sealing.passphraseAgain) return text::PassphrasesDiffer;
  return std::nullopt;
}

std::optional<std::vector<age::Stanza>> AgeRuns::Stanzas(const AgeSealing& sealing,
                                                         const age::FileKey& fileKey) {
  std::vector<age::Stanza> stanzas;
  if (sealing.recipients.empty() && sealing.recipientFiles.empty()) {
    observer_.StatusText(text::DerivingKey);
    stanzas.push_back(age::ScryptStanza(fileKey, sealing.passphrase, sealing.workFactor));
    return stanzas;
  }
  std::vector<age::Recipient> recipients;
  for (const std::string& recipient : sealing.recipients) {
    try {
      recipients.push_back(age::ParseRecipient(recipient));
    } catch (const AgeError& error) {
      observer_.Message(MessageType::Error, "Error: '" + recipient + "' is " + error.what());
      return std::nullopt;
    }
  }
  for (const std::string& file : sealing.recipientFiles) {
    const auto keys = age::ParseRecipientLines(age::ReadKeyFile(file), file);
    if (keys.empty()) throw AgeError("the recipients file holds no recipient", file);
    recipients.insert(recipients.end(), keys.begin(), keys.end());
  }
  for (const age::Recipient& recipient : recipients) {
    stanzas.push_back(age::StanzaFor(recipient, fileKey));
  }
  return stanzas;
}

RunOutcome AgeRuns::Stopped() {
  observer_.StatusText("");
  observer_.Phase(RunPhase::CipherEnded);
  return RunOutcome::Stopped;
}

void AgeRuns::Finished(const char* message) {
  observer_.Message(MessageType::Information, message);
  observer_.StatusText(text::Done);
  observer_.Phase(RunPhase::CipherEnded);
}

RunOutcome AgeRuns::Encrypt(const AgeEncryptRequest& request) {
  std::optional<const char*> refusal;
  if (request.input.empty() || request.output.empty()) refusal = text::NoFiles;
  if (!refusal) refusal = SealingRefusal(request.sealing);
  if (!refusal && WritesOverItsInput(request.input, request.output, request.source, request.sink)) {
    refusal = text::AgeOutputIsInput;
  }
  if (refusal) {
    observer_.Message(MessageType::Error, *refusal);
    return RunOutcome::Refused;
  }
  if (request.sink == nullptr) RequireRegularIfExists(request.output);
  Input input(request.input, request.source);
  observer_.Phase(RunPhase::Encrypting);
  std::vector<std::uint8_t> block(kBlock);
  const WipeOnExit wipeBlock(block);
  const auto next = [&] { return input.Read(block.data(), block.size()); };
  const RunOutcome sealed = Seal(request.sealing, request.output, request.sink, text::Encrypting,
                                 input, block, next(), next);
  if (sealed == RunOutcome::Completed) Finished(text::Encrypted);
  return sealed;
}

RunOutcome AgeRuns::Seal(const AgeSealing& sealing, const std::string& output, age::ByteSink* sink,
                         const char* status, Input& input, std::vector<std::uint8_t>& block,
                         std::size_t held, const std::function<std::size_t()>& next) {
  age::FileKey fileKey;
  age::RandomBytes(fileKey.data(), fileKey.size());
  const auto stanzas = Stanzas(sealing, fileKey);
  if (!stanzas) return RunOutcome::Refused;
  if (state_.StopRequested != 0) return Stopped();
  observer_.StatusText(status);

  Output out(*this, output, sink, false);
  Sealer sealer(out.Sink(), *stanzas, fileKey, sealing.armor);
  const std::uint64_t total = input.Size();
  std::uint64_t done = 0;
  for (; held > 0; held = next()) {
    sealer.payload->Write(block.data(), held);
    observer_.Progress(done += held, total);
    if (state_.StopRequested != 0) return Stopped();
  }
  sealer.Finish();
  input.Close();
  out.Publish();
  return RunOutcome::Completed;
}

RunOutcome AgeRuns::Decrypt(const AgeDecryptRequest& request) {
  std::optional<const char*> refusal;
  if (request.input.empty() || request.output.empty()) refusal = text::NoFiles;
  if (!refusal && request.identityFiles.empty() && request.passphrase.empty()) {
    refusal = text::NoIdentity;
  }
  if (refusal) {
    observer_.Message(MessageType::Error, *refusal);
    return RunOutcome::Refused;
  }
  age::Identities identities;
  for (const std::string& file : request.identityFiles) {
    std::string text = age::ReadKeyFile(file);
    const WipeOnExit wipeText(text);
    age::AddIdentities(text, file, request.askKeyPassphrase, identities);
  }
  if (request.sink == nullptr) RequireRegularIfExists(request.output);
  Input input(request.input, request.source);
  const std::string& path = request.input;
  BufferedSource outer(input.Source(), kBlock);
  std::unique_ptr<age::ArmorSource> armor;
  std::unique_ptr<BufferedSource> inner;
  BufferedSource& source = age::Unarmored(outer, path, armor, inner);
  const age::Header header = age::ReadHeader(source, path);

  observer_.Phase(RunPhase::Decrypting);
  std::optional<age::FileKey> fileKey;
  if (request.identityFiles.empty()) {
    observer_.StatusText(text::DerivingKey);
    fileKey = age::UnwrapScrypt(header, request.passphrase, path);
    if (!fileKey) throw AgeError(text::WrongPassphrase, path);
  } else {
    fileKey = age::Unwrap(header, identities, path);
    if (!fileKey) throw AgeError(text::NoIdentityMatches, path);
  }
  const age::Digest mac = age::HeaderMac(*fileKey, header.macCovered);
  if (!age::EqualInConstantTime(mac, header.mac)) {
    throw AgeError("the age file's header is damaged (its MAC does not match)", path);
  }
  if (state_.StopRequested != 0) return Stopped();
  observer_.StatusText(text::Decrypting);

  Output out(*this, request.output, request.sink, true);
  age::ByteSink& sink = out.Sink();
  const std::uint64_t total = input.Size();
  std::uint64_t done = 0;
  const bool stopped = age::ReadPayload(
      *fileKey, source, path,
      [&](const std::uint8_t* data, std::size_t size) {
        sink.Write(data, size);
        // A stream has each chunk as soon as it is opened.
        if (out.IsStream()) sink.Flush();
        done += size;
        if (done % kBlock < size) observer_.Progress(done, total);
      },
      &state_.StopRequested);
  if (stopped) return Stopped();
  sink.Flush();
  input.Close();
  out.Publish();
  Finished(text::Decrypted);
  return RunOutcome::Completed;
}

RunOutcome AgeRuns::Migrate(const MigrateRequest& request) {
  std::optional<const char*> refusal;
  std::string codes;
  const WipeOnExit wipeCodes(codes);
  if (request.input.empty() || request.output.empty()) refusal = text::NoFiles;
  if (!refusal) {
    refusal =
        PasswordRefusal(request.legacyPassword, request.legacyPassword, request.codePage, &codes);
  }
  if (!refusal) refusal = SealingRefusal(request.sealing);
  // The age file would take the legacy file's name, and the burn after it would destroy both.
  if (!refusal && WritesOverItsInput(request.input, request.output, request.source, request.sink)) {
    refusal = text::AgeOutputIsInput;
  }
  if (refusal) {
    observer_.Message(MessageType::Error, *refusal);
    return RunOutcome::Refused;
  }
  if (request.sink == nullptr) RequireRegularIfExists(request.output);
  Input input(request.input, request.source);

  // The legacy passes, each an XOR with one seed's keystream from the file's start, taken off
  // together as the bytes stream by.
  std::vector<std::int32_t> seeds = PasswordSeeds(codes);
  const WipeOnExit wipeSeeds(seeds);
  std::vector<TRandomSource> keystreams(seeds.size());
  for (std::size_t i = 0; i < seeds.size(); ++i) keystreams[i].SetSeed(seeds[i]);
  std::vector<std::uint8_t> block(kBlock);
  const WipeOnExit wipeBlock(block);
  const auto readPlain = [&](std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
      const std::size_t n = input.Read(block.data() + filled, count - filled);
      if (n == 0) break;
      filled += n;
    }
    for (TRandomSource& keystream : keystreams) XorKeystream(keystream, block.data(), filled);
    return filled;
  };

  observer_.Phase(RunPhase::Encrypting);
  observer_.StatusText(text::Migrating);
  // The start tells a wrong password, before anything is written.
  std::size_t held = readPlain(age::ChunkSize);
  const std::span<const std::uint8_t> start(block.data(), held);
  const std::optional<bool> judged =
      request.looksRandom ? request.looksRandom(start) : std::optional<bool>();
  const bool looksRandom = judged.value_or(false);
  // The burn would destroy the only copy of a file moved with a wrong password.
  const bool checked = !judged.value_or(true) || (!looksRandom && RecognisedType(start));
  if (!request.force && looksRandom) {
    observer_.Message(MessageType::Error, text::LegacyLooksRandom);
    observer_.StatusText("");
    observer_.Phase(RunPhase::CipherEnded);
    return RunOutcome::Refused;
  }

  const RunOutcome sealed = Seal(request.sealing, request.output, request.sink, text::Migrating,
                                 input, block, held, [&] { return readPlain(block.size()); });
  if (sealed != RunOutcome::Completed) return sealed;
  // Only now, with the age file whole on the disk, may the legacy file go.
  Finished(text::Migrated);
  if (!request.burn) return RunOutcome::Completed;
  if (!checked) {
    observer_.Message(MessageType::Error,
                      looksRandom ? text::LegacyKeptLookingRandom : text::LegacyKeptUnchecked);
    return RunOutcome::Failed;
  }
  BurnRuns burner(observer_);
  return burner.Run({request.input, request.burnRounds});
}

std::optional<bool> IsAgeFile(const std::string& path) {
  using age::BufferedSource;
  try {
    File file = File::OpenForReading(path);
    age::FileSource fileSource(file);
    BufferedSource source(fileSource, 1 << 10);
    return age::DetectAgeForm(source.Peek(1 << 10)) != age::AgeForm::None;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

AgeError ExistingKeyFile(const std::string& path) {
  return AgeError("the file exists; a new identity replaces no file", path);
}

}  // namespace

void RefuseExistingKeyFile(const std::string& path) {
  if (SameFile(path, path)) throw ExistingKeyFile(path);
}

std::string GenerateIdentity(const std::string& path, std::string* identityText,
                             std::string_view passphrase, int workFactor) {
  const age::Key32 identity = age::NewIdentity();
  const DateTime now = UtcDateTime();
  char created[64] = {};
  std::snprintf(created, sizeof created, "%04d-%02d-%02dT%02d:%02d:%02dZ", now.Year, now.Month,
                now.Day, now.Time.Hour, now.Time.Minute, now.Time.Second);
  std::string text = age::IdentityFileText(identity, created);
  const WipeOnExit wipeText(text);
  if (!passphrase.empty()) {
    std::string sealed = age::SealWithPassphrase(text, passphrase, workFactor, true);
    WipeString(text);
    text = std::move(sealed);
  }
  if (path.empty()) {
    *identityText = text;
  } else {
    const FolderAndName target = ResolveWriteTarget(path);
    const Folder folder = Folder::Open(target.folder, path);
    // An existing file, as age-keygen does, is kept: it may be the only copy of another key. So is
    // one made meanwhile: the publishing never replaces.
    RefuseExistingKeyFile(path);
    JunkBlockType junk{};
    std::optional<PendingFile> file =
        PendingFile::Create(folder, path, PendingFile::Named(WipeOnDiscard(junk)));
    file->KeepOwnerOnly();
    file->WipeWhenDiscarded(WipeOnDiscard(junk));
    file->Contents().Write(text.data(), text.size());
    if (!file->PublishNew(target.name)) throw ExistingKeyFile(path);
  }
  return age::EncodeRecipient(age::RecipientOf(identity));
}

std::vector<std::string> PublicKeysOfIdentityFile(const std::string& path,
                                                  const age::AskKeyPassphrase& ask) {
  std::string text = age::ReadKeyFile(path);
  const WipeOnExit wipeText(text);
  age::Identities identities;
  age::AddIdentities(text, path, ask, identities);
  return identities.recipients;
}

}  // namespace kelvane
