#include "cipher/working_copy.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "cipher/cipher_runs.h"
#include "cipher/random_source.h"
#include "platform/io_error.h"

namespace kelvane {

void WipeRound(File& file, JunkBlockType& block, bool sync,
               const std::function<void(std::uint64_t bytes)>& written) {
  file.Rewind();
  RandomSource.SetSeed(WipeSeed);
  FillJunkBlock(block, RandomSource);
  OverwriteWithBlock(file, block, written);
  if (sync) file.Sync();
}

PendingFile::Wipe WipeOnDiscard(JunkBlockType& block) {
  return [&block](File& file) { WipeRound(file, block, true); };
}

std::optional<PendingFile> CreateNamedWorkingCopy(const Folder& folder, const std::string& label,
                                                  bool wait, RunObserver& observer,
                                                  const std::atomic<std::uint8_t>& stopRequested,
                                                  JunkBlockType& block) {
  bool waiting = false;
  for (;;) {
    std::optional<PendingFile> copy = PendingFile::OpenLocked(folder, WorkingFileName, label);
    if (!copy) {
      if (!waiting) {
        if (!wait) return std::nullopt;
        observer.StatusText(text::WaitingForWorkingCopy);
        waiting = true;
      }
      if (stopRequested != 0) return std::nullopt;
      // Polled, so that a stop ends the wait as it ends a run.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    const FileStatus own = copy->Contents().Status();
    if (own.size == 0 && own.links == 1) return copy;
    // Left by a run that was killed: it may hold a user's data, so it is overwritten first. A
    // file with other names is no copy of ours: only this name goes.
    if (own.links == 1) WipeRound(copy->Contents(), block, true);
    if (!copy->Release()) throw std::runtime_error(text::WorkingFileNotDeleted);
    if (stopRequested != 0) return std::nullopt;
  }
}

}  // namespace kelvane
