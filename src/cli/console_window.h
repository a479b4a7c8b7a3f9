#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/run_observer.h"

namespace kelvane::cli {

// The text of the default error box for an error no run caught: the message, with a full stop
// added when its last character sorts after "." (byte by byte, as the original runtime compares).
std::string DefaultErrorText(std::string_view message);

// The one line a long run keeps redrawing on a terminal: its status and the percentage of its
// bytes done. It shows only once the run has lasted a second, so short runs leave no trace.
class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The run starts now, by `clock`.
  explicit ProgressLine(std::ostream& terminal, Clock clock = &std::chrono::steady_clock::now);

  void Report(std::string_view label, std::uint64_t done, std::uint64_t total);
  // Shows another label, if the line is shown.
  void Relabel(std::string_view label);
  // Erases the line, if it is shown, so other text can take its place.
  void Clear();
  bool Shown() const { return shown_; }

 private:
  void Draw(std::string_view label);

  std::ostream& terminal_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  bool shown_ = false;
  int percent_ = -1;
};

// What a run shows, on the console: a message box becomes one line, information on `out`, errors
// on `err`; the status line goes to `err` with `verbose` only, and progress to a terminal.
class ConsoleWindow : public RunObserver {
 public:
  ConsoleWindow(std::ostream& out, std::ostream& err, bool verbose)
      : out_(out), err_(err), verbose_(verbose) {}

  // Draws the run's progress on `err`, which must be a terminal, from now on.
  void ShowProgress(ProgressLine::Clock clock = &std::chrono::steady_clock::now);

  void StatusText(std::string_view text) override;
  void Phase(RunPhase) override {}
  void Progress(std::uint64_t done, std::uint64_t total) override;
  void Message(MessageType type, std::string_view text) override;

  // The default error box, for an error that ended the run.
  void ShowUncaughtError(std::string_view message);
  // The run is over: no progress line may outlive it.
  void EndProgress();

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool verbose_;
  std::string status_;
  std::optional<ProgressLine> progress_;
};

}  // namespace kelvane::cli
