/*
 * Maps a run's phase to control flags, and a done count to its share of a progress range.
 */
#include "platform/run_observer.h"

namespace kelvane {

std::vector<ControlState> PhaseControls(RunPhase phase) {
  switch (phase) {
    case RunPhase::Encrypting:
      return {{Control::Button6, false}, {Control::Button7, true}};
    case RunPhase::Decrypting:
      return {{Control::Button9, false}, {Control::Button7, true}};
    case RunPhase::CipherEnded:
      return {{Control::Button7, false}, {Control::Button9, true}, {Control::Button6, true}};
    case RunPhase::Burning:
      return {{Control::Edit3, false}, {Control::Button10, false}};
    case RunPhase::BurnEnded:
      return {{Control::Edit3, true}, {Control::Button10, true}};
  }
  return {};
}

int ShareDone(std::uint64_t done, std::uint64_t total, int whole) {
  // This also takes a total of 0, so the division below never meets it.
  if (done >= total) return whole;
  // Floating point keeps the product from overflowing, and the cast drops the fraction: 1 of 3
  // with whole 100 gives 33.
  return static_cast<int>(static_cast<long double>(done) * whole / total);
}

}  // namespace kelvane
