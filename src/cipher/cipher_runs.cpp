#include "cipher/cipher_runs.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "cipher/junk_block.h"
#include "cipher/password_rule.h"
#include "cipher/password_seeds.h"
#include "cipher/random_source.h"
#include "cipher/working_copy.h"
#include "platform/file.h"
#include "platform/secrets.h"

namespace kelvane {

std::string WorkingCopyLabel() {
  std::error_code unknown;
  const std::filesystem::path here = std::filesystem::current_path(unknown);
  return std::string(WorkingCopyLabelPrefix) + (unknown ? std::string(".") : here.string());
}

void CipherRuns::Stop() {
  state_.StopRequested = 1;
  observer_.StatusText("");
  observer_.Phase(RunPhase::CipherEnded);
}

std::optional<const char*> PasswordRefusal(const std::string& password, const std::string& again,
                                           int codePage, std::string* codes) {
  if (password != again) return text::PasswordsDiffer;
  auto checked = CheckPassword(password, codePage);
  if (const auto* fault = std::get_if<PasswordFault>(&checked)) {
    // Without these, a run would stop after its set-up with a plain copy of the input left behind.
    switch (*fault) {
      case PasswordFault::Empty:
        return text::NoPassword;
      case PasswordFault::NotInCodePage:
        return PasswordCharactersText(codePage);
      case PasswordFault::TooLong:
        return text::PasswordTooLong;
    }
  }
  if (codes != nullptr) *codes = std::move(std::get<std::string>(checked));
  return std::nullopt;
}

// The checks run before anything changes; the first that fails names its box's text. Otherwise
// `codes` gets the password's bytes in the request's code page.
std::optional<const char*> CipherRuns::CheckRequest(const CipherRequest& request,
                                                    std::string& codes) {
  if (request.input.empty() || request.output.empty()) return text::NoFiles;
  return PasswordRefusal(request.password, request.passwordAgain, request.codePage, &codes);
}

RunOutcome CipherRuns::Run(const CipherRequest& request) {
  std::string password;
  const WipeOnExit wipePassword(password);
  if (const std::optional<const char*> refusal = CheckRequest(request, password)) {
    observer_.Message(MessageType::Error, *refusal);
    return RunOutcome::Refused;
  }

  // Writing into a pipe could hang the run, and into a device would report a success.
  RequireRegularIfExists(request.output);
  state_.InputPath = request.input;
  state_.WorkingFileName = WorkingFileName;
  if (!SetUpWorkingCopy(request.input, request.output)) {
    return state_.StopRequested != 0 ? RunOutcome::Stopped : RunOutcome::Refused;
  }

  const bool encrypt = request.direction == Direction::Encrypt;
  observer_.StatusText(encrypt ? text::Encrypting : text::Decrypting);
  observer_.Phase(encrypt ? RunPhase::Encrypting : RunPhase::Decrypting);

  std::vector<std::int32_t> seeds = PasswordSeeds(password);
  const WipeOnExit wipeSeeds(seeds);
  if (!encrypt) std::reverse(seeds.begin(), seeds.end());
  try {
    const auto size = static_cast<std::uint64_t>(working_->Contents().Size());
    progressDone_ = 0;
    progressTotal_ = size * seeds.size() + (size + 254) / 255 * 255 * 3;
    for (const std::int32_t seed : seeds) {
      if (CipherPass(seed) == PassEnd::Stopped) {
        DiscardAll();  // the result is cut short: there is no success to report
        observer_.StatusText("");
        observer_.Phase(RunPhase::CipherEnded);
        return RunOutcome::Stopped;
      }
    }
    PublishResult();
  } catch (...) {
    DiscardAll();
    throw;
  }
  try {
    FinishRun(request.direction);
  } catch (...) {
    DiscardAll();  // the output is whole by now
    throw;
  }
  return RunOutcome::Completed;
}

void CipherRuns::ReportProgress(std::uint64_t bytes) {
  progressDone_ += bytes;
  observer_.Progress(progressDone_, progressTotal_);
}

bool CipherRuns::SetUpWorkingCopy(const std::string& inputPath, const std::string& outputPath) {
  DiscardAll();
  outputPath_ = outputPath;
  File input = File::OpenForReading(inputPath);
  const std::string label = WorkingCopyLabel();
  const Folder here = Folder::Open("", label);
  working_ = PendingFile::CreateUnnamed(here, label, 0600);
  if (!working_) {
    // Only a named working copy can meet the user's files: it must be neither of them.
    if (SameFile(inputPath, WorkingFileName) || SameFile(outputPath, WorkingFileName)) {
      observer_.Message(MessageType::Error, text::WorkingFileNamed);
      return false;
    }
    working_ = CreateNamedWorkingCopy(here, label, state_.OnWorkingCopyBusy, state_.StopRequested,
                                      state_.JunkBlock);
    if (!working_) {
      if (state_.StopRequested == 0) observer_.Message(MessageType::Error, text::WorkingFileBusy);
      return false;
    }
  }
  try {
    // The input's own blocks hold its data anyway: sharing them costs nothing.
    const bool copied =
        CopyContents(input, working_->Contents(), CopyBy::Kernel, &state_.StopRequested);
    input.Close();
    if (!copied) {
      DiscardAll();
      return false;
    }
  } catch (...) {
    DiscardAll();
    throw;
  }
  // An output name that only now resolves to the named working copy (a link to it): a pass would
  // empty the file it reads.
  if (working_->Name() && SameFile(outputPath, WorkingFileName)) {
    DiscardAll();
    observer_.Message(MessageType::Error, text::WorkingFileNamed);
    return false;
  }
  return true;
}

// The result is written beside the output, in the folder the output named when the run started,
// and takes the output's name only once whole.
void CipherRuns::CreateResult() {
  const FolderAndName target = ResolveWriteTarget(outputPath_);
  const Folder folder = Folder::Open(target.folder, outputPath_);
  RequireReplaceable(folder, target.name);
  result_ = PendingFile::CreateUnnamed(folder, outputPath_, 0600);
  if (!result_) {
    RemoveLeftoverResults(folder, state_.JunkBlock);
    result_ = PendingFile::CreateUniquelyNamed(folder, outputPath_, 0600);
  }
  resultName_ = target.name;
}

PassEnd CipherRuns::CipherPass(std::int32_t seed) {
  if (!result_) CreateResult();
  File& working = working_->Contents();
  File& output = result_->Contents();
  working.Rewind();
  output.Rewind();
  RandomSource.SetSeed(seed);
  PassEnd end = PassEnd::Complete;
  std::uint64_t unreported = 0;
  for (;;) {
    const std::size_t read = working.Read(state_.PassBuffer.data(), state_.PassBuffer.size());
    XorKeystream(RandomSource, state_.PassBuffer.data(), read);
    output.Write(state_.PassBuffer.data(), read);
    if (read == 0) break;
    // Told every MiB: often enough to look smooth, rarely enough to cost nothing.
    if ((unreported += read) >= (1u << 20)) ReportProgress(std::exchange(unreported, 0));
    if (state_.StopRequested != 0) {
      end = PassEnd::Stopped;
      break;
    }
  }
  if (unreported > 0) ReportProgress(unreported);
  // Back over the working copy's own blocks, so the next pass, and at the end the wipe, overwrite
  // the very blocks that held the data.
  working.Rewind();
  output.Rewind();
  CopyContents(output, working, CopyBy::Writing);
  return end;
}

void CipherRuns::PublishResult() {
  result_->Publish(resultName_);
  result_.reset();
}

void CipherRuns::FinishRun(Direction direction) {
  constexpr int kWipeRounds = 3;
  for (int round = 1; round <= kWipeRounds; ++round) {
    observer_.StatusText(text::CleaningUp);
    // The last round is synced, else it may never reach the disk.
    WipeRound(working_->Contents(), state_.JunkBlock, round == kWipeRounds,
              [this](std::uint64_t bytes) { ReportProgress(bytes); });
  }
  const bool released = working_->Release();
  working_.reset();
  if (!released) observer_.Message(MessageType::Error, text::WorkingFileNotDeleted);
  // Only the Decrypt view shows the Decrypt button, and a decrypt run is started only there.
  observer_.Message(MessageType::Information,
                    direction == Direction::Decrypt ? text::Decrypted : text::Encrypted);
  observer_.StatusText(text::Done);
  observer_.Phase(RunPhase::CipherEnded);
}

void CipherRuns::DiscardAll() noexcept {
  Discard(result_);
  Discard(working_);
}

// Overwritten and synced, then released: a copy of the user's data is never just let go.
void CipherRuns::Discard(std::optional<PendingFile>& file) noexcept {
  if (!file) return;
  try {
    // A result whose publishing failed after it took its name is closed: it is the output now.
    if (file->Contents().IsOpen()) WipeRound(file->Contents(), state_.JunkBlock, true);
  } catch (...) {
    // The failure that ended the run is the one to report; releasing still matters.
  }
  file->Abandon();
  file.reset();
}

}  // namespace kelvane
