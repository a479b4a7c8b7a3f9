#pragma once

#include <string>

#include "cipher/run_state.h"
#include "platform/run_observer.h"

namespace kelvane {

namespace text {
inline constexpr const char* NoFileToBurn = "Please specify a file to burn";
inline constexpr const char* NegativeRounds = "Error: The number of rounds cannot be negative";
inline constexpr const char* Burning = "Burning File...";
inline constexpr const char* NotDeleted = "File could not be deleted";
inline constexpr const char* Burned = "File successfully burned.";
}  // namespace text

// What the Burn It button starts: the file to burn and the round count as typed.
struct BurnRequest {
  std::string path;
  std::string rounds;
};

// The burn run: overwrites the file with fresh random blocks, one round more than the count says,
// then deletes it. It cannot be stopped.
RunOutcome BurnRun(const BurnRequest& request, RunObserver& observer, RunState& state);

}  // namespace kelvane
