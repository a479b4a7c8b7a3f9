#include "keystream/junk_block.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "keystream/random_source.h"
#include "platform/file.h"

namespace kelvane {
namespace {
// 256 copies of the block: about 64 KiB a write.
constexpr std::size_t kCopies = 256;
constexpr std::size_t kRunSize = kCopies * std::tuple_size_v<JunkBlockType>;
}  // namespace

void FillJunkBlock(JunkBlockType& block, TRandomSource& source) {
  for (auto& byte : block) byte = static_cast<std::uint8_t>(source.NextBelow(256));
}

void OverwriteWithBlock(File& file, const JunkBlockType& block,
                        const std::function<void(std::uint64_t bytes)>& written) {
  // The caller's own: burns and wipes of runs in two windows go at once.
  std::vector<std::uint8_t> run(kRunSize);
  for (std::size_t i = 0; i < kCopies; ++i) {
    std::memcpy(run.data() + i * block.size(), block.data(), block.size());
  }
  // Always a whole number of blocks, so the pattern stays aligned to the file's start.
  for (std::int64_t position = file.Position(), size = file.Size(); position < size;
       position = file.Position(), size = file.Size()) {
    const std::uint64_t left = OverwrittenSize(static_cast<std::uint64_t>(size - position));
    const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(left, kRunSize));
    file.Write(run.data(), bytes);
    if (written) written(bytes);
  }
}

}  // namespace kelvane
