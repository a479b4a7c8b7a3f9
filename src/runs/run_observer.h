#pragma once

#include <cstdint>
#include <string_view>

namespace kelvane {

enum class MessageType { Error, Information };

// Where a run stands, at the points where the window changes which controls take input.
enum class RunPhase {
  Encrypting,   // set up, passes running
  Decrypting,   // set up, passes running
  CipherEnded,  // done or stopped
  Burning,      // a round starts on the open file
  BurnEnded,    // the file is deleted, or could not be
};

// How much of `whole` the `done` of `total` bytes is, rounded down; all of it once done reaches
// total. Free of overflow for any sizes.
int ShareDone(std::uint64_t done, std::uint64_t total, int whole);

// How a run ended, when no error ended it: errors travel as exceptions.
enum class RunOutcome {
  Completed,
  Refused,  // a check of its request failed before anything changed
  Stopped,
  Failed,  // it ran to its end, but what it was for did not happen (a file not deleted)
};

// What a person sees of a run: the window shows it, the console prints it, tests record it.
// A run calls it from the thread it runs on.
class RunObserver {
 public:
  virtual ~RunObserver() = default;

  // Replaces the one text of the status line; the empty text blanks it.
  virtual void StatusText(std::string_view text) = 0;
  virtual void Phase(RunPhase phase) = 0;
  // `done` of the run's `total` bytes, every pass and wipe round or every burn round; called
  // often, so it must be cheap.
  virtual void Progress(std::uint64_t done, std::uint64_t total) = 0;
  // A modal message box with one "OK"; returns once it is acknowledged.
  virtual void Message(MessageType type, std::string_view text) = 0;
};

}  // namespace kelvane
