#include "cipher/cipher_runs.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "cipher/junk_block.h"
#include "cipher/password_seeds.h"
#include "cipher/random_source.h"
#include "cipher/working_copy.h"
#include "platform/cp1252.h"
#include "platform/file.h"

namespace kelvane {

void CipherRuns::EncryptRun() { Run(Direction::Encrypt); }

void CipherRuns::DecryptRun() { Run(Direction::Decrypt); }

void CipherRuns::Stop() {
  state_.StopRequested = 1;
  window_.SetStatusText("");
  window_.SetEnabled(Control::Button7, false);
  window_.SetEnabled(Control::Button9, true);
  window_.SetEnabled(Control::Button6, true);
}

// The checks run before anything changes; the first that fails shows its box and ends the run.
bool CipherRuns::CheckInputs(std::string& password) {
  const auto refuse = [this](const char* message) {
    window_.ShowMessage(MessageType::Error, message);
    return false;
  };
  if (window_.Text(Control::Edit1).empty() || window_.Text(Control::Edit2).empty()) {
    return refuse(text::NoFiles);
  }
  const std::string typed = window_.Text(Control::Edit4);
  if (typed != window_.Text(Control::Edit5)) return refuse(text::PasswordsDiffer);
  // Without these, a run would stop after its set-up with a plain copy of the input left behind.
  if (typed.empty()) return refuse(text::NoPassword);
  const std::optional<std::string> codes = Utf8ToCp1252(typed);
  if (!codes) return refuse(text::PasswordCharacters);
  if (codes->size() > MaxPasswordLength) return refuse(text::PasswordTooLong);
  password = *codes;
  return true;
}

void CipherRuns::Run(Direction direction) {
  std::string password;
  if (!CheckInputs(password)) return;

  const std::string inputPath = window_.Text(Control::Edit1);
  const std::string outputPath = window_.Text(Control::Edit2);
  // Writing into a pipe could hang the run, and into a device would report a success.
  RequireRegularIfExists(outputPath);
  // A Stop clicked while no run was going must not cut this one short.
  state_.StopRequested = 0;
  state_.InputPath = inputPath;
  state_.WorkingFileName = WorkingFileName;
  if (!SetUpWorkingCopy(inputPath, outputPath)) return;

  const bool encrypt = direction == Direction::Encrypt;
  window_.SetStatusText(encrypt ? text::Encrypting : text::Decrypting);
  window_.SetEnabled(encrypt ? Control::Button6 : Control::Button9, false);
  window_.SetEnabled(Control::Button7, true);

  std::vector<std::int32_t> seeds = PasswordSeeds(password);
  if (!encrypt) std::reverse(seeds.begin(), seeds.end());
  try {
    progressDone_ = 0;
    progressTotal_ = state_.Progress
                         ? static_cast<std::uint64_t>(working_->Contents().Size()) * seeds.size()
                         : 0;
    for (const std::int32_t seed : seeds) {
      if (CipherPass(seed) == PassEnd::Stopped) {
        DiscardAll();  // the result is cut short: there is no success to report
        return;
      }
    }
    PublishResult();
  } catch (...) {
    DiscardAll();
    throw;
  }
  try {
    FinishRun();
  } catch (...) {
    DiscardAll();  // the output is whole by now
    throw;
  }
}

bool CipherRuns::SetUpWorkingCopy(const std::string& inputPath, const std::string& outputPath) {
  DiscardAll();
  outputPath_ = outputPath;
  File input = File::OpenForReading(inputPath);
  const Folder here = Folder::Open("");
  working_ = PendingFile::CreateUnnamed(here, WorkingFileName, 0600);
  if (!working_) {
    // Only a named working copy can meet the user's files: it must be neither of them.
    if (SameFile(inputPath, WorkingFileName) || SameFile(outputPath, WorkingFileName)) {
      window_.ShowMessage(MessageType::Error, text::WorkingFileNamed);
      return false;
    }
    working_ = CreateNamedWorkingCopy(here, state_.OnWorkingCopyBusy, state_.StopRequested,
                                      state_.JunkBlock);
    if (!working_) {
      if (state_.StopRequested == 0) window_.ShowMessage(MessageType::Error, text::WorkingFileBusy);
      return false;
    }
  }
  try {
    CopyContents(input, working_->Contents());
    input.Close();
  } catch (...) {
    DiscardAll();
    throw;
  }
  // An output name that only now resolves to the named working copy (a link to it): a pass would
  // empty the file it reads.
  if (working_->Name() && SameFile(outputPath, WorkingFileName)) {
    DiscardAll();
    window_.ShowMessage(MessageType::Error, text::WorkingFileNamed);
    return false;
  }
  return true;
}

// The result is written beside the output, in the folder the output named when the run started,
// and takes the output's name only once whole.
void CipherRuns::CreateResult() {
  const FolderAndName target = ResolveWriteTarget(outputPath_);
  const Folder folder = Folder::Open(target.folder);
  RequireReplaceable(folder, target.name);
  result_ = PendingFile::CreateUnnamed(folder, outputPath_, 0600);
  if (!result_) result_ = PendingFile::CreateUniquelyNamed(folder, outputPath_, 0600);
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
  std::uint64_t passBytes = 0;
  for (std::uint64_t block = 1;; ++block) {
    const std::size_t read = working.Read(state_.PassBuffer.data(), state_.PassBuffer.size());
    XorKeystream(RandomSource, state_.PassBuffer.data(), read);
    output.Write(state_.PassBuffer.data(), read);
    if (read == 0) break;
    passBytes += read;
    if (state_.Progress && block % 512 == 0) {
      state_.Progress(progressDone_ + passBytes, progressTotal_);
    }
    if (state_.StopRequested != 0) {
      end = PassEnd::Stopped;
      break;
    }
  }
  progressDone_ += passBytes;
  // Back over the working copy's own blocks, so the next pass, and at the end the wipe, overwrite
  // the very blocks that held the data.
  working.Rewind();
  output.Rewind();
  CopyContents(output, working);
  return end;
}

void CipherRuns::PublishResult() {
  result_->Publish(resultName_);
  result_.reset();
}

void CipherRuns::FinishRun() {
  constexpr int kWipeRounds = 3;
  for (int round = 1; round <= kWipeRounds; ++round) {
    window_.SetStatusText(text::CleaningUp);
    // The last round is synced, else it may never reach the disk.
    WipeRound(working_->Contents(), state_.JunkBlock, round == kWipeRounds);
  }
  const bool released = working_->Release();
  working_.reset();
  if (!released) window_.ShowMessage(MessageType::Error, text::WorkingFileNotDeleted);
  // Only the Decrypt view shows the Decrypt button, and no run changes the view.
  window_.ShowMessage(MessageType::Information,
                      window_.IsVisible(Control::Button9) ? text::Decrypted : text::Encrypted);
  window_.SetStatusText(text::Done);
  window_.SetEnabled(Control::Button7, false);
  window_.SetEnabled(Control::Button9, true);
  window_.SetEnabled(Control::Button6, true);
}

void CipherRuns::DiscardAll() noexcept {
  Discard(result_);
  Discard(working_);
}

// Overwritten and synced, then released: a copy of the user's data is never just let go.
void CipherRuns::Discard(std::optional<PendingFile>& file) noexcept {
  if (!file) return;
  try {
    WipeRound(file->Contents(), state_.JunkBlock, true);
  } catch (...) {
    // The failure that ended the run is the one to report; releasing still matters.
  }
  file->Abandon();
  file.reset();
}

}  // namespace kelvane
