#include "cli/console_report.h"

#include "cipher/cipher_runs.h"
#include "platform/io_error.h"
#include "platform/quoted_name.h"
#include "platform/standard_streams.h"
#include "text/default_error_text.h"

namespace kelvane::cli {

namespace {
// Back to the line's start, then erase to its end: a shorter text leaves nothing behind.
constexpr std::string_view kLineStart = "\r";
constexpr std::string_view kEraseToEnd = "\x1b[K";
constexpr std::string_view kProgram = "kelvane-cli: ";

// The characters UTF-8 text shows: its bytes, continuation bytes aside.
std::size_t Width(std::string_view text) {
  std::size_t width = 0;
  for (const char byte : text) width += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return width;
}
}  // namespace

void RedrawnLine::Draw(std::string_view text) {
  terminal_ << kLineStart << text;
  const std::size_t width = Width(text);
  if (erase_ == LineErase::Sequence) {
    terminal_ << kEraseToEnd;
  } else if (width < width_) {
    terminal_ << std::string(width_ - width, ' ');
  }
  width_ = width;
  terminal_ << std::flush;
}

void RedrawnLine::Erase() {
  if (erase_ == LineErase::Sequence) {
    terminal_ << kLineStart << kEraseToEnd;
  } else {
    terminal_ << kLineStart << std::string(width_, ' ') << kLineStart;
  }
  width_ = 0;
  terminal_ << std::flush;
}

void WriteErrorLine(std::ostream& err, std::string_view text, std::string_view about) {
  err << kProgram;
  if (!about.empty()) err << about << ": ";
  err << text << '\n' << std::flush;
}

std::string ShownName(const std::string& path) {
  if (path == StandardInputName || path == StandardOutputName) return path;
  // The run names its working copy by a label that holds the folder; only the folder is quoted.
  if (path.starts_with(WorkingCopyLabelPrefix) && path == WorkingCopyLabel()) {
    return std::string(WorkingCopyLabelPrefix) +
           QuoteName(std::string_view(path).substr(WorkingCopyLabelPrefix.size()));
  }
  return QuoteName(path);
}

ProgressLine::ProgressLine(std::ostream& terminal, Clock clock, LineErase erase)
    : line_(terminal, erase), clock_(std::move(clock)), start_(clock_()) {}

void ProgressLine::Report(std::string_view label, std::uint64_t done, std::uint64_t total) {
  if (total == 0) return;
  if (!shown_ && clock_() - start_ < std::chrono::seconds(1)) return;
  const int percent = ShareDone(done, total, 100);
  // Redrawn only when the number changes: a terminal is slow next to the runs.
  if (shown_ && percent == percent_) return;
  percent_ = percent;
  Draw(label);
}

void ProgressLine::Relabel(std::string_view label) {
  if (shown_) Draw(label);
}

void ProgressLine::SetPrefix(std::string prefix) {
  prefix_ = std::move(prefix);
  percent_ = -1;
}

void ProgressLine::Draw(std::string_view label) {
  std::string text = prefix_;
  if (!label.empty()) {
    if (!text.empty()) text += ": ";
    text += label;
  }
  line_.Draw(text + (text.empty() ? "" : " ") + std::to_string(percent_) + '%');
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  line_.Erase();
  shown_ = false;
  percent_ = -1;
}

void ConsoleReport::ShowProgress(ProgressLine::Clock clock, LineErase erase) {
  progress_.emplace(err_, std::move(clock), erase);
}

void ConsoleReport::StatusText(std::string_view text) {
  // The status line shows one text: setting the same again changes nothing to see.
  if (text == status_) return;
  status_ = text;
  if (status_ == text::WaitingForWorkingCopy) {
    // Said even without --verbose: otherwise the program would seem to hang.
    EndProgress();
    WriteErrorLine(err_, "waiting for another run in this folder");
  } else if (verbose_ && !status_.empty()) {
    EndProgress();
    err_ << status_ << '\n' << std::flush;
  } else if (progress_) {
    if (status_.empty()) {
      progress_->Clear();
    } else {
      progress_->Relabel(status_);
    }
  }
}

// A burn after a move works on the file moved, not on its result: what it tells names that file.
void ConsoleReport::Phase(RunPhase phase) {
  if (phase == RunPhase::Burning && name_) resultName_ = name_;
}

void ConsoleReport::ForFile(std::size_t number, std::size_t count, const std::string& name,
                            const std::string& resultName) {
  name_ = name;
  resultName_ = resultName;
  if (progress_) {
    progress_->SetPrefix('[' + std::to_string(number) + '/' + std::to_string(count) + "] " +
                         ShownName(name));
  }
}

void ConsoleReport::Message(MessageType type, std::string_view text) {
  EndProgress();
  if (type == MessageType::Error) {
    WriteErrorLine(err_, text, name_ ? ShownName(*name_) : "");
  } else {
    *information_ << (resultName_ ? ShownName(*resultName_) + ": " : "") << text << '\n'
                  << std::flush;
  }
}

void ConsoleReport::ShowUncaughtError(std::string_view message,
                                      const std::optional<std::string>& path) {
  if (!path) {
    Message(MessageType::Error, DefaultErrorText(message));
    return;
  }
  EndProgress();
  WriteErrorLine(err_, DefaultErrorText(message), ShownName(*path));
}

void ConsoleReport::ShowWarning(const std::string& path, std::string_view text) {
  EndProgress();
  WriteErrorLine(err_, "warning: " + std::string(text), ShownName(path));
}

void ConsoleReport::Progress(std::uint64_t done, std::uint64_t total) {
  if (progress_) progress_->Report(status_, done, total);
}

void ConsoleReport::EndProgress() {
  if (progress_) progress_->Clear();
}

}  // namespace kelvane::cli
