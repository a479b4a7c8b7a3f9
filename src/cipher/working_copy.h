#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "cipher/junk_block.h"
#include "platform/pending_file.h"

namespace kelvane {

class File;

// What a run does when another run holds the named working copy of its folder: true to wait for
// it (having told the user so), false to give up.
using WorkingCopyBusy = std::function<bool()>;

// The working copy as a named file, for file systems that refuse unnamed ones: the working-file
// name in `folder`, created owner-only and held under an exclusive lock for the run. A copy left
// by a run that was killed is wiped and removed first. Nothing when another run holds it and
// `onBusy` gives up, or when a stop is requested while waiting.
std::optional<PendingFile> CreateNamedWorkingCopy(const Folder& folder, const std::string& label,
                                                  const WorkingCopyBusy& onBusy,
                                                  const std::atomic<std::uint8_t>& stopRequested,
                                                  JunkBlockType& block);

// Results of killed runs that stood in for unnamed files in `folder`: hidden, owner-only files of
// our name pattern that no run holds locked. Each may hold a user's data: wiped, then removed.
void RemoveLeftoverResults(const Folder& folder, JunkBlockType& block);

// One round of the fixed wipe pattern over the whole of `file`, from its first byte; `written`
// hears of the bytes as they go.
void WipeRound(File& file, JunkBlockType& block, bool sync,
               const std::function<void(std::uint64_t bytes)>& written = {});

}  // namespace kelvane
