#include "burn/burner.h"

#include <cstdint>
#include <string>

#include "keystream/junk_block.h"
#include "keystream/random_source.h"
#include "platform/file.h"
#include "runs/run_texts.h"
#include "text/int_conversion.h"

namespace kelvane {

std::optional<const char*> RoundsRefusal(const std::string& rounds) {
  // Burning nothing and then deleting the file would destroy it unburned.
  if (StrToInt(rounds) < 0) return text::NegativeRounds;
  return std::nullopt;
}

RunOutcome BurnRuns::Run(const BurnRequest& request) {
  RunObserver& observer = observer_;
  RandomSource.SeedFromClock();
  if (request.path.empty()) {
    observer.Message(MessageType::Error, text::NoFileToBurn);
    return RunOutcome::Refused;
  }
  observer.StatusText(text::Burning);
  if (const std::optional<const char*> refusal = RoundsRefusal(request.rounds)) {
    observer.Message(MessageType::Error, *refusal);
    return RunOutcome::Refused;
  }
  const std::int32_t count = StrToInt(request.rounds);

  // Opened once, with its folder, and never again by name: a folder renamed or replaced by a
  // link while the rounds run cannot lead them, or the deletion, to another file. Through a link,
  // the rounds would destroy the target while only the link was deleted: a link is refused.
  const std::string& path = request.path;
  const FolderAndName place = SplitPath(path);
  const Folder folder = Folder::Open(place.folder, path);
  File burnFile = File::OpenInFolder(folder, place.name, path);
  const FileStatus burned = burnFile.Status();

  std::uint64_t done = 0;
  const std::uint64_t total = OverwrittenSize(static_cast<std::uint64_t>(burned.size)) *
                              (static_cast<std::uint64_t>(count) + 1);
  const auto written = [&](std::uint64_t bytes) { observer.Progress(done += bytes, total); };

  // 64-bit, so the count of 2147483647 gives its 2147483648 rounds without overflow.
  for (std::int64_t round = 0; round <= count; ++round) {
    observer.Phase(RunPhase::Burning);
    burnFile.Rewind();
    FillJunkBlock(JunkBlock, RandomSource);  // continues the sequence: no round repeats
    OverwriteWithBlock(burnFile, JunkBlock, written);
    burnFile.Sync();  // else the rounds may never reach the disk before the file is deleted
  }
  // Deleted only as the file the rounds overwrote.
  const bool deleted = DeleteAndClose(burnFile, folder, place.name);
  if (deleted) {
    observer.Message(MessageType::Information, text::Burned);
  } else {
    observer.Message(MessageType::Error, text::NotDeleted);
  }
  observer.Phase(RunPhase::BurnEnded);
  observer.StatusText(text::Done);
  return deleted ? RunOutcome::Completed : RunOutcome::Failed;
}

}  // namespace kelvane
