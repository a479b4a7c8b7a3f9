#pragma once

#include "cipher/run_state.h"
#include "platform/window_operations.h"

namespace kelvane {

namespace text {
inline constexpr const char* NoFileToBurn = "Please specify a file to burn";
inline constexpr const char* NegativeRounds = "Error: The number of rounds cannot be negative";
inline constexpr const char* Burning = "Burning File...";
inline constexpr const char* NotDeleted = "File could not be deleted";
inline constexpr const char* Burned = "File successfully burned.";
}  // namespace text

// The burn run of the Burn It button: overwrites the file named in Edit3 with fresh random blocks,
// one round more than the count in Edit6, then deletes it.
void BurnRun(WindowOperations& window, RunState& state);

}  // namespace kelvane
