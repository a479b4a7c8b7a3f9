#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/pending_file.h"
#include "runs/junk_block.h"
#include "runs/run_observer.h"

namespace kelvane {

class File;

// The working copy as a named file, for file systems that refuse unnamed ones: the working-file
// name in `folder`, created owner-only and held under an exclusive lock for the run. A copy left
// by a run that was killed is wiped and removed first. While another run holds it, the run waits
// for it if `wait` (telling `observer` once), else gives up; nothing when it gives up, or when a
// stop is requested while waiting.
std::optional<PendingFile> CreateNamedWorkingCopy(const Folder& folder, const std::string& label,
                                                  bool wait, RunObserver& observer,
                                                  const std::atomic<std::uint8_t>& stopRequested,
                                                  JunkBlockType& block);

// Results of killed runs that stood in for unnamed files in `folder`. Each may hold a user's
// data: wiped, then removed.
void RemoveLeftoverResults(const Folder& folder, JunkBlockType& block);

// One round of the fixed wipe pattern over the whole of `file`, from its first byte; `written`
// hears of the bytes as they go.
void WipeRound(File& file, JunkBlockType& block, bool sync,
               const std::function<void(std::uint64_t bytes)>& written = {});

// Wipes a discarded copy once, synced, so it is never just let go.
PendingFile::Wipe WipeOnDiscard(JunkBlockType& block);

}  // namespace kelvane
