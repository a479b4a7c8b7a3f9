#include "ui/strong_format_batch.h"

#include <optional>

#include "age/age_error.h"
#include "platform/io_error.h"
#include "platform/path_style.h"
#include "platform/quoted_name.h"
#include "text/default_error_text.h"
#include "text/path_name.h"
#include "ui/window_start.h"

namespace kelvane {
namespace {

// One file's run within a batch: its texts and phases reach the batch's observer, its share of
// the bar moves the batch's, and its boxes are kept for the one the batch shows at its end.
class FileObserver : public RunObserver {
 public:
  FileObserver(RunObserver& batch, std::size_t index, std::size_t count, std::string prefix)
      : batch_(batch), index_(index), count_(count), prefix_(std::move(prefix)) {}

  void StatusText(std::string_view text) override { batch_.StatusText(text); }
  void Phase(RunPhase phase) override {
    // The batch ends once, after its last file.
    if (phase != RunPhase::CipherEnded && phase != RunPhase::BurnEnded) batch_.Phase(phase);
  }
  void Progress(std::uint64_t done, std::uint64_t total) override {
    if (total == 0) return;
    // Each file moves the bar by an equal share.
    constexpr std::uint64_t kShare = 1 << 20;
    batch_.Progress(index_ * kShare + static_cast<std::uint64_t>(ShareDone(done, total, kShare)),
                    count_ * kShare);
  }
  void Message(MessageType type, std::string_view text) override { Keep(type, prefix_, text); }
  // An error that ended the run, which names its file itself.
  void Failed(const std::string& text) { Keep(MessageType::Error, "", text); }

  bool failed = false;
  std::vector<std::string> lines;

 private:
  void Keep(MessageType type, const std::string& prefix, std::string_view text) {
    if (type == MessageType::Error) failed = true;
    lines.push_back(prefix + std::string(text));
  }

  RunObserver& batch_;
  std::size_t index_;
  std::size_t count_;
  std::string prefix_;
};

}  // namespace

std::vector<std::string> FilesInBox(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  if (text[first] != '"') return {text};
  std::vector<std::string> files;
  for (std::size_t at = first; at < text.size();) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    // A quote left open runs to the end of the text.
    const std::size_t start = text[at] == '"' ? at + 1 : at;
    const std::size_t end = text.find(text[at] == '"' ? '"' : ' ', start);
    const std::string file = text.substr(start, end == std::string::npos ? end : end - start);
    if (!file.empty()) files.push_back(file);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return files;
}

std::string FilesBoxText(const std::vector<std::string>& files) {
  if (files.size() == 1) return files.front();
  std::string text;
  for (const std::string& file : files) {
    if (!text.empty()) text += ' ';
    text += '"' + file + '"';
  }
  return text;
}

std::string ProposedOutput(const std::string& input, bool decrypt) {
  if (input.empty()) return {};
  return ProposedOutput(decrypt ? StartTarget::StrongDecrypt : StartTarget::StrongEncrypt, input);
}

std::string FileErrorText(const std::exception& error, const std::string& input) {
  std::string path = input;
  if (const auto* ageError = dynamic_cast<const age::AgeError*>(&error)) {
    if (!ageError->Path().empty()) path = ageError->Path();
  } else if (const auto* ioError = dynamic_cast<const IoError*>(&error)) {
    if (!ioError->Path().empty()) path = ioError->Path();
  }
  const std::string message = DefaultErrorText(error.what());
  return path.empty() ? "Error: " + message : "Error: " + QuoteName(path) + ": " + message;
}

RunOutcome RunFiles(RunObserver& observer, const RunState& state,
                    const std::vector<BatchFile>& files, const FileRun& run) {
  const bool several = files.size() > 1;
  std::vector<std::string> lines;
  bool failed = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const BatchFile& file = files[i];
    FileObserver each(observer, i, files.size(),
                      several ? BaseName(file.input, SystemPathStyle()) + ": " : "");
    RunOutcome outcome = RunOutcome::Stopped;
    if (i == 0 || state.StopRequested == 0) {
      try {
        outcome = run(each, file);
      } catch (const std::exception& error) {
        // The status line no longer tells of a run that has ended.
        observer.StatusText("");
        each.Failed(FileErrorText(error, file.input));
        outcome = RunOutcome::Failed;
      }
    }
    if (outcome == RunOutcome::Stopped) {
      observer.StatusText("");
      observer.Phase(RunPhase::CipherEnded);
      return RunOutcome::Stopped;
    }
    failed = failed || each.failed;
    lines.insert(lines.end(), each.lines.begin(), each.lines.end());
  }
  if (!lines.empty()) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    observer.Message(failed ? MessageType::Error : MessageType::Information, text);
  }
  observer.Phase(RunPhase::CipherEnded);
  return failed ? RunOutcome::Failed : RunOutcome::Completed;
}

}  // namespace kelvane
