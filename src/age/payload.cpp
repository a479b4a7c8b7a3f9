#include "age/payload.h"

#include <algorithm>

#include "age/age_error.h"
#include "platform/secrets.h"

namespace kelvane::age {
namespace {

constexpr std::size_t kSealedChunk = ChunkSize + TagSize;

// The chunk counter, big-endian in 11 bytes, then the final flag.
std::array<std::uint8_t, 12> ChunkNonce(std::uint64_t counter, bool final) {
  std::array<std::uint8_t, 12> nonce{};
  for (int i = 0; i < 8; ++i) nonce[10 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
  nonce[11] = final ? 1 : 0;
  return nonce;
}

}  // namespace

Key32 PayloadKey(const FileKey& fileKey, const std::uint8_t nonce[NonceSize]) {
  Key32 key;
  Hkdf({fileKey.data(), fileKey.size()}, {nonce, NonceSize}, "payload", key);
  return key;
}

PayloadWriter::PayloadWriter(const FileKey& fileKey, ByteSink& sink) : sink_(sink) {
  std::array<std::uint8_t, NonceSize> nonce{};
  RandomBytes(nonce.data(), nonce.size());
  cipher_ = std::make_unique<ChaChaPoly>(PayloadKey(fileKey, nonce.data()));
  sink_.Write(nonce.data(), nonce.size());
  plain_.reserve(ChunkSize);
  sealed_.resize(kSealedChunk);
}

PayloadWriter::~PayloadWriter() { WipeMemory(plain_.data(), plain_.capacity()); }

void PayloadWriter::Write(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    if (plain_.size() == ChunkSize) Seal(false);
    const std::size_t take = std::min(count, ChunkSize - plain_.size());
    plain_.insert(plain_.end(), data, data + take);
    data += take;
    count -= take;
  }
}

void PayloadWriter::Finish() {
  Seal(true);
  sink_.Flush();
}

void PayloadWriter::Seal(bool final) {
  const auto nonce = ChunkNonce(counter_++, final);
  cipher_->Seal(nonce.data(), plain_.data(), plain_.size(), sealed_.data());
  sink_.Write(sealed_.data(), plain_.size() + TagSize);
  WipeMemory(plain_.data(), plain_.size());
  plain_.clear();
}

bool ReadPayload(const FileKey& fileKey, BufferedSource& source, const std::string& path,
                 const std::function<void(const std::uint8_t*, std::size_t)>& chunk,
                 const std::atomic<std::uint8_t>* stop) {
  std::array<std::uint8_t, NonceSize> nonce{};
  if (source.ReadFully(nonce.data(), nonce.size()) != nonce.size()) {
    throw AgeError("the age file is cut short", path);
  }
  ChaChaPoly cipher(PayloadKey(fileKey, nonce.data()));
  std::vector<std::uint8_t> sealed(kSealedChunk);
  std::vector<std::uint8_t> plain(ChunkSize);
  const WipeOnExit wipePlain(plain);
  for (std::uint64_t counter = 0;; ++counter) {
    const std::size_t size = source.ReadFully(sealed.data(), sealed.size());
    if (size < TagSize) throw AgeError("the age file is cut short", path);
    // A full chunk is the last one only where the file ends with it.
    bool final = size < sealed.size() || source.AtEnd();
    if (final && size == TagSize && counter > 0) {
      throw AgeError("the age file ends in an empty chunk", path);
    }
    bool opened = cipher.Open(ChunkNonce(counter, final).data(), sealed.data(), size, plain.data());
    if (!opened && !final) {
      // The last chunk, with something after it.
      if (cipher.Open(ChunkNonce(counter, true).data(), sealed.data(), size, plain.data())) {
        throw AgeError("the age file has bytes after its end", path);
      }
    }
    if (!opened) {
      throw AgeError(final ? "the age file is damaged, cut short, or has bytes after its end"
                           : "the age file is damaged",
                     path);
    }
    chunk(plain.data(), size - TagSize);
    if (final) return false;
    if (stop != nullptr && *stop != 0) return true;
  }
}

}  // namespace kelvane::age
