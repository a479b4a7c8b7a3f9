#include "cipher/cipher_runs.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "cipher/junk_block.h"
#include "cipher/password_seeds.h"
#include "cipher/random_source.h"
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
  // The set-up replaces the working file: it must not be the user's input or output.
  if (SameFile(window_.Text(Control::Edit1), WorkingFileName) ||
      SameFile(window_.Text(Control::Edit2), WorkingFileName)) {
    return refuse(text::WorkingFileNamed);
  }
  password = *codes;
  return true;
}

void CipherRuns::Run(Direction direction) {
  std::string password;
  if (!CheckInputs(password)) return;

  const std::string outputPath = window_.Text(Control::Edit2);
  // Writing into a pipe could hang the run, and into a device would report a success.
  RequireRegularIfExists(outputPath);
  // A Stop clicked while no run was going must not cut this one short.
  state_.StopRequested = 0;
  state_.InputPath = window_.Text(Control::Edit1);
  state_.WorkingFileName = WorkingFileName;
  const bool inPlace = SameFile(state_.InputPath, outputPath);
  // No pass may ever run over a working file left by an earlier run.
  RemoveIfExists(state_.WorkingFileName);
  ReplaceWithCopy(state_.InputPath, state_.WorkingFileName);
  // An output name that only now resolves to the working file (a link, or the name itself):
  // a pass would empty the file it reads.
  if (SameFile(outputPath, state_.WorkingFileName)) {
    Discard(state_.WorkingFileName);
    window_.ShowMessage(MessageType::Error, text::WorkingFileNamed);
    return;
  }
  // Where the output replaces the input, the passes write beside it and the result takes its
  // place only once whole: the input is never cut short by a failure or a stop.
  std::string replacedInput;
  if (inPlace) {
    try {
      replacedInput = RealPath(outputPath);
      passOutput_ = CreateFileBeside(replacedInput);
    } catch (...) {
      Discard(state_.WorkingFileName);
      throw;
    }
  }

  const bool encrypt = direction == Direction::Encrypt;
  window_.SetStatusText(encrypt ? text::Encrypting : text::Decrypting);
  window_.SetEnabled(encrypt ? Control::Button6 : Control::Button9, false);
  window_.SetEnabled(Control::Button7, true);

  std::vector<std::int32_t> seeds = PasswordSeeds(password);
  if (!encrypt) std::reverse(seeds.begin(), seeds.end());
  std::error_code noSize;
  progressDone_ = 0;
  progressTotal_ = std::filesystem::file_size(state_.WorkingFileName, noSize) * seeds.size();
  // A run that ends early leaves no copy of the data behind.
  const auto cleanUp = [this] {
    if (!passOutput_.empty()) Discard(std::exchange(passOutput_, std::string()));
    Discard(state_.WorkingFileName);
  };
  try {
    for (const std::int32_t seed : seeds) {
      if (CipherPass(seed) == PassEnd::Stopped) {
        cleanUp();  // the output is cut short: there is no success to report
        return;
      }
    }
    if (inPlace) {
      ReplaceFile(passOutput_, replacedInput);
      passOutput_.clear();
    }
  } catch (...) {
    cleanUp();
    throw;
  }
  try {
    FinishRun();
  } catch (...) {
    Discard(state_.WorkingFileName);  // the output is whole by now
    throw;
  }
}

std::string CipherRuns::PassOutputPath() const {
  return passOutput_.empty() ? window_.Text(Control::Edit2) : passOutput_;
}

PassEnd CipherRuns::CipherPass(std::int32_t seed) {
  File working = File::OpenExisting(state_.WorkingFileName);
  File output = File::CreateOrTruncate(PassOutputPath());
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
  working.Close();
  output.Close();
  ReplaceWithCopy(PassOutputPath(), state_.WorkingFileName);
  return end;
}

void CipherRuns::FinishRun() {
  constexpr int kWipeRounds = 3;
  for (int round = 1; round <= kWipeRounds; ++round) {
    window_.SetStatusText(text::CleaningUp);
    Wipe(state_.WorkingFileName, round == kWipeRounds);  // synced, else it may never reach the disk
  }
  if (!DeleteFile(state_.WorkingFileName)) {
    window_.ShowMessage(MessageType::Error, text::WorkingFileNotDeleted);
  }
  // Only the Decrypt view shows the Decrypt button, and no run changes the view.
  window_.ShowMessage(MessageType::Information,
                      window_.IsVisible(Control::Button9) ? text::Decrypted : text::Encrypted);
  window_.SetStatusText(text::Done);
  window_.SetEnabled(Control::Button7, false);
  window_.SetEnabled(Control::Button9, true);
  window_.SetEnabled(Control::Button6, true);
}

// One round of the fixed wipe pattern over the whole file.
void CipherRuns::Wipe(const std::string& path, bool sync) {
  File file = File::OpenExisting(path);
  RandomSource.SetSeed(WipeSeed);
  FillJunkBlock(state_.JunkBlock, RandomSource);
  OverwriteWithBlock(file, state_.JunkBlock);
  if (sync) file.Sync();
  file.Close();
}

// Overwrites, then deletes: a copy of the user's data is never just unlinked.
void CipherRuns::Discard(const std::string& path) noexcept {
  try {
    Wipe(path, false);
  } catch (...) {
    // The failure that ended the run is the one to report; deleting still matters.
  }
  DeleteFile(path);
}

}  // namespace kelvane
