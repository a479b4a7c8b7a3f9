/*
 * Overwrites a file from its first byte with a 255-byte block drawn anew from WipeSeed.
 */
#include "keystream/wipe.h"

#include "keystream/random_source.h"
#include "platform/file.h"

namespace kelvane {

void WipeRound(File& file, JunkBlockType& block, bool sync,
               const std::function<void(std::uint64_t bytes)>& written) {
  file.Rewind();
  TRandomSource wipeSource;
  wipeSource.SetSeed(WipeSeed);
  FillJunkBlock(block, wipeSource);
  OverwriteWithBlock(file, block, written);
  if (sync) file.Sync();
}

// The returned function holds the block by reference, so the block must outlive it.
PendingFile::Wipe WipeOnDiscard(JunkBlockType& block) {
  return [&block](File& file) { WipeRound(file, block, true); };
}

}  // namespace kelvane
