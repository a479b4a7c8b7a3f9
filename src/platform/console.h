#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/descriptor.h"

namespace kelvane {

// A wildcard that no file matches, as typed.
class UnmatchedPattern : public std::runtime_error {
 public:
  explicit UnmatchedPattern(const std::string& pattern)
      : std::runtime_error("no file matches"), pattern_(pattern) {}
  const std::string& Pattern() const noexcept { return pattern_; }

 private:
  std::string pattern_;
};

// The program's arguments after its name, in UTF-8 whatever the system gave. Where the program and
// not the shell expands wildcards (Windows), an unquoted argument with "*" or "?" in its last name
// stands for the files that match it, and throws UnmatchedPattern when none does; options, and the
// value after an option for which `valueFollows` holds, are not file names and stay as typed.
std::vector<std::string> CommandLineArguments(
    int argc, char** argv, const std::function<bool(std::string_view)>& valueFollows = {});

// Makes the console show the UTF-8 the program writes, where it needs telling.
void PrepareConsoleOutput();

// Readies standard error, a terminal, for a line that is drawn over: whether the terminal takes
// the sequence that erases to the line's end. A Windows console is asked to take terminal
// sequences and, where it does not act on them after all (older ones, Wine's), is left as it was.
// What was changed is set back by RestoreConsole, and before a signal or Ctrl-C ends the program.
bool PrepareLineRedraw();
// Sets the console back as the program found it.
void RestoreConsole();

// One line of standard input without its line end ("\n" or "\r\n"), or all that comes before the
// end of the input; a line longer than `longest` keeps only its first `longest` + 1 bytes, so its
// length still shows. Throws IoError when reading fails.
std::string ReadStandardInputLine(std::size_t longest);

// Whether standard error is a terminal, where a progress line can be redrawn.
bool StandardErrorIsTerminal();
// Whether standard output is a terminal, where what is written there is seen.
bool StandardOutputIsTerminal();

// The controlling terminal, for asking the password with echo off.
class Terminal {
 public:
  // Nothing when the process has no controlling terminal.
  static std::optional<Terminal> Open();

  Terminal(Terminal&& other) noexcept = default;
  Terminal& operator=(Terminal&&) = delete;

  // Shows the prompt and reads one line without echo, as ReadStandardInputLine does. The
  // terminal is set back as it was before this returns and before a signal (Ctrl-C) ends the
  // program; after a stop (Ctrl-Z) it asks again. Throws IoError when reading fails.
  std::string AskHidden(std::string_view prompt, std::size_t longest);

 private:
  explicit Terminal(Descriptor fd) : fd_(std::move(fd)) {}
  Descriptor fd_;
};

// Which signals a CaughtSignals holds.
enum class SignalSet {
  Stop,    // Ctrl-C, and the requests to end (SIGINT, SIGTERM, SIGHUP)
  Prompt,  // those, and the ones that quit or stop the program at a terminal
};

// While it lives, the signals of its set are caught instead of acting: Caught() tells the last
// one, and `stop` (if given) is set, as the Stop button sets it, so a run ends after its current
// block and still wipes its working copy. Signals the program was started to ignore (as in a
// background job) stay ignored. With `restart`, calls the signal interrupts are taken up again;
// without it they give up, so a read at a prompt ends.
class CaughtSignals {
 public:
  CaughtSignals(SignalSet set, bool restart, std::atomic<std::uint8_t>* stop = nullptr);
  ~CaughtSignals();
  CaughtSignals(const CaughtSignals&) = delete;
  CaughtSignals& operator=(const CaughtSignals&) = delete;

  // The signal caught, or 0.
  static int Caught();

 private:
  struct Saved;
  SignalSet set_;
  std::unique_ptr<Saved> saved_;
  std::atomic<std::uint8_t>* previousStop_;
};

// Does what `signal` would have done without the program's handler: ends the program, or stops it
// (then goes on when it is continued).
void ActAsSignal(int signal);
// Ends the program by `signal` with its default action, so that a shell sees it was interrupted.
[[noreturn]] void EndBySignal(int signal);

}  // namespace kelvane
