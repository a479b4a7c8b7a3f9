#pragma once

#include <atomic>
#include <cstdint>

namespace kelvane {

// What a front end shares with the runs it starts: the stop request. One instance serves every run
// of a window or a console batch.
struct RunState {
  // 1 after a click on Stop; the passes test it after each block. Atomic, so that the window may
  // set it while a run works on another thread, and the console from a signal handler.
  std::atomic<std::uint8_t> StopRequested = 0;
  static_assert(std::atomic<std::uint8_t>::is_always_lock_free);
};

}  // namespace kelvane
