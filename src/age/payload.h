#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "age/byte_stream.h"
#include "age/primitives.h"

namespace kelvane::age {

inline constexpr std::size_t ChunkSize = 64 << 10;
inline constexpr std::size_t NonceSize = 16;

// The payload key for a file key and the payload's nonce.
Key32 PayloadKey(const FileKey& fileKey, const std::uint8_t nonce[NonceSize]);

// Encrypts a payload into `sink` as it comes: the nonce first, then 64 KiB chunks, each sealed
// only once the next byte shows whether it is the last.
class PayloadWriter {
 public:
  PayloadWriter(const FileKey& fileKey, ByteSink& sink);
  ~PayloadWriter();

  void Write(const std::uint8_t* data, std::size_t count);
  // Seals the final chunk (empty only if the whole payload is) and flushes the sink.
  void Finish();

 private:
  void Seal(bool final);

  ByteSink& sink_;
  std::unique_ptr<ChaChaPoly> cipher_;
  std::uint64_t counter_ = 0;
  std::vector<std::uint8_t> plain_;
  std::vector<std::uint8_t> sealed_;
};

// Decrypts a payload from `source`, handing each authenticated chunk to `chunk`: a chunk is told
// only once its tag has been checked. Throws AgeError naming `path` when the payload is cut
// short, altered, or followed by other bytes. `stop` is read after every chunk; true when it
// ended the reading early.
bool ReadPayload(const FileKey& fileKey, BufferedSource& source, const std::string& path,
                 const std::function<void(const std::uint8_t*, std::size_t)>& chunk,
                 const std::atomic<std::uint8_t>* stop = nullptr);

}  // namespace kelvane::age
