#pragma once

#include <optional>
#include <string>

#include "keystream/junk_block.h"
#include "keystream/random_source.h"
#include "runs/run_observer.h"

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

// The refusal of a round count, or nothing; a count that is no number throws ConvertError.
std::optional<const char*> RoundsRefusal(const std::string& rounds);

// The burn run: overwrites the file with fresh random blocks, one round more than the count says,
// then deletes it. It cannot be stopped.
class BurnRuns {
 public:
  explicit BurnRuns(RunObserver& observer) : observer_(observer) {}

  RunOutcome Run(const BurnRequest& request);

 private:
  RunObserver& observer_;
  // Seeded from the clock at the start of each burn; this run's alone.
  TRandomSource RandomSource;
  // Filled afresh for every round.
  JunkBlockType JunkBlock{};
};

}  // namespace kelvane
