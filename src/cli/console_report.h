#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "runs/run_observer.h"

namespace kelvane::cli {

// How a terminal lets a line be drawn over: back to its start, then erased to its end by the
// terminal's sequence, or, on a console that takes no sequences, by spaces over what is left of
// the text before.
enum class LineErase { Sequence, Spaces };

// A line drawn over and over in place on a terminal, and erased so other text can take it.
class RedrawnLine {
 public:
  RedrawnLine(std::ostream& terminal, LineErase erase) : terminal_(terminal), erase_(erase) {}
  void Draw(std::string_view text);
  void Erase();

 private:
  std::ostream& terminal_;
  LineErase erase_;
  std::size_t width_ = 0;  // the characters the line shows
};

// The one line a long run keeps redrawing on a terminal: its status and the percentage of its
// bytes done. It shows only once the run has lasted a second, so short runs leave no trace.
class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The run starts now, by `clock`.
  explicit ProgressLine(std::ostream& terminal, Clock clock = &std::chrono::steady_clock::now,
                        LineErase erase = LineErase::Sequence);

  void Report(std::string_view label, std::uint64_t done, std::uint64_t total);
  // Shows another label, if the line is shown.
  void Relabel(std::string_view label);
  // What stands before the label from now on (a batch's place); the next report draws the line.
  void SetPrefix(std::string prefix);
  // Erases the line, if it is shown, so other text can take its place.
  void Clear();
  bool Shown() const { return shown_; }

 private:
  void Draw(std::string_view label);

  RedrawnLine line_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::string prefix_;
  bool shown_ = false;
  int percent_ = -1;
};

// How a message names a file: quoted as QuoteName() does, and for the working copy, its folder;
// standard input and output by those words.
std::string ShownName(const std::string& path);

// A line of the program's own on `err` (an error, a warning, a note): after the program's name,
// and after what it is about (a file's name, as shown), unless that is empty.
void WriteErrorLine(std::ostream& err, std::string_view text, std::string_view about = {});

// What a run shows, reported on the console: a message box becomes one line, information on `out`,
// errors on `err` after the program's name; the status line goes to `err` with `verbose` only, and
// progress to a terminal.
class ConsoleReport : public RunObserver {
 public:
  ConsoleReport(std::ostream& out, std::ostream& err, bool verbose)
      : out_(out), err_(err), verbose_(verbose) {}

  // Draws the run's progress on `err`, which must be a terminal, from now on.
  void ShowProgress(ProgressLine::Clock clock = &std::chrono::steady_clock::now,
                    LineErase erase = LineErase::Sequence);

  void StatusText(std::string_view text) override;
  void Phase(RunPhase phase) override;
  void Progress(std::uint64_t done, std::uint64_t total) override;
  void Message(MessageType type, std::string_view text) override;

  // The runs from now on are about one file of a batch, `number` of `count`: its refusals name
  // `name`, its information names `resultName`, and the progress line shows its place.
  void ForFile(std::size_t number, std::size_t count, const std::string& name,
               const std::string& resultName);
  // The default error box, for an error that ended the run, naming the file it was about, if any.
  void ShowUncaughtError(std::string_view message, const std::optional<std::string>& path);
  // A doubt about the result `path` that does not make the run fail.
  void ShowWarning(const std::string& path, std::string_view text);
  // The run is over: no progress line may outlive it.
  void EndProgress();
  // Standard output carries a run's result: information goes to standard error from now on.
  void KeepOutputForData() { information_ = &err_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::ostream* information_ = &out_;
  bool verbose_;
  std::string status_;
  std::optional<ProgressLine> progress_;
  std::optional<std::string> name_;
  std::optional<std::string> resultName_;
};

}  // namespace kelvane::cli
