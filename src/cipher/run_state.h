#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "cipher/junk_block.h"

namespace kelvane {

// The state the runs share for the life of the main window; one instance serves every run.
struct RunState {
  // The input path as read at the set-up of the latest run.
  std::string InputPath;
  // Stored at each set-up; the passes copy their output back to this name.
  std::string WorkingFileName;
  // 1 after a click on Stop; the passes test it after each block. Atomic, so that the window may
  // set it while a run works on another thread, and the console from a signal handler.
  std::atomic<std::uint8_t> StopRequested = 0;
  static_assert(std::atomic<std::uint8_t>::is_always_lock_free);
  // Shared by the wipe of the working file and the burner.
  JunkBlockType JunkBlock{};
  // The one block buffer of the cipher passes.
  std::array<std::uint8_t, 2048> PassBuffer{};
  // Asked when another run holds the named working copy of the folder: true to wait for it
  // (having said so), false to refuse the run. Empty: refuse.
  std::function<bool()> OnWorkingCopyBusy;
};

}  // namespace kelvane
