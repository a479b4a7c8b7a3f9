#pragma once

#include <cstdint>
#include <functional>

#include "keystream/junk_block.h"
#include "platform/pending_file.h"

namespace kelvane {

class File;

// Fixed, so every wipe round writes the same pattern; what is wiped is deleted afterwards, so no
// stored file depends on its value.
inline constexpr std::int32_t WipeSeed = 0x4B454C56;

// One round of the fixed wipe pattern over the whole of `file`, from its first byte; `written`
// hears of the bytes as they go.
void WipeRound(File& file, JunkBlockType& block, bool sync,
               const std::function<void(std::uint64_t bytes)>& written = {});

// Wipes a discarded copy once, synced, so it is never just let go.
PendingFile::Wipe WipeOnDiscard(JunkBlockType& block);

}  // namespace kelvane
