#include "burn/burner.h"

#include <cstdint>
#include <string>

#include "cipher/cipher_runs.h"
#include "cipher/junk_block.h"
#include "cipher/random_source.h"
#include "platform/file.h"
#include "platform/int_conversion.h"

namespace kelvane {

void BurnRun(WindowOperations& window, RunState& state) {
  RandomSource.SeedFromClock();
  if (window.Text(Control::Edit3).empty()) {
    window.ShowMessage(MessageType::Error, text::NoFileToBurn);
    return;
  }
  window.SetStatusText(text::Burning);
  const std::int32_t count = StrToInt(window.Text(Control::Edit6));
  // Burning nothing and then deleting the file would destroy it unburned.
  if (count < 0) {
    window.ShowMessage(MessageType::Error, text::NegativeRounds);
    return;
  }

  // Opened once, with its folder, and never again by name: a folder renamed or replaced by a
  // link while the rounds run cannot lead them, or the deletion, to another file. Through a link,
  // the rounds would destroy the target while only the link was deleted: a link is refused.
  const std::string path = window.Text(Control::Edit3);
  const FolderAndName place = SplitPath(path);
  const Folder folder = Folder::Open(place.folder);
  File burnFile = File::OpenInFolder(folder, place.name);
  const struct stat identity = burnFile.Status();

  std::uint64_t done = 0;
  std::uint64_t total = 0;
  const auto written = [&](std::uint64_t bytes) { state.Progress(done += bytes, total); };
  if (state.Progress) {
    total = (static_cast<std::uint64_t>(identity.st_size) + 254) / 255 * 255 *
            (static_cast<std::uint64_t>(count) + 1);
  }

  // 64-bit, so the count of 2147483647 gives its 2147483648 rounds without overflow.
  for (std::int64_t round = 0; round <= count; ++round) {
    window.SetEnabled(Control::Edit3, false);
    window.SetEnabled(Control::Button10, false);
    burnFile.Rewind();
    FillJunkBlock(state.JunkBlock, RandomSource);  // continues the sequence: no round repeats
    OverwriteWithBlock(burnFile, state.JunkBlock,
                       state.Progress ? std::function<void(std::uint64_t)>(written) : nullptr);
    burnFile.Sync();  // else the rounds may never reach the disk before the file is deleted
  }
  burnFile.Close();

  // Deleted only while its name still means the file the rounds overwrote.
  if (DeleteFromFolder(folder, place.name, identity)) {
    window.ShowMessage(MessageType::Information, text::Burned);
  } else {
    window.ShowMessage(MessageType::Error, text::NotDeleted);
  }
  window.SetEnabled(Control::Edit3, true);
  window.SetEnabled(Control::Button10, true);
  window.SetStatusText(text::Done);
}

}  // namespace kelvane
