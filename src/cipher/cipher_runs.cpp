#include "cipher/cipher_runs.h"

#include <algorithm>
#include <filesystem>
#include <optional>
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

  // Writing into a pipe could hang the run, and into a device would report a success.
  RequireRegularIfExists(window_.Text(Control::Edit2));
  // A Stop clicked while no run was going must not cut this one short.
  state_.StopRequested = 0;
  state_.InputPath = window_.Text(Control::Edit1);
  state_.WorkingFileName = WorkingFileName;
  // When the output replaces the input, the working copy may become the only whole copy.
  const bool outputIsInput = SameFile(state_.InputPath, window_.Text(Control::Edit2));
  // No pass may ever run over a working file left by an earlier run.
  RemoveIfExists(state_.WorkingFileName);
  ReplaceWithCopy(state_.InputPath, state_.WorkingFileName);

  const bool encrypt = direction == Direction::Encrypt;
  window_.SetStatusText(encrypt ? text::Encrypting : text::Decrypting);
  window_.SetEnabled(encrypt ? Control::Button6 : Control::Button9, false);
  window_.SetEnabled(Control::Button7, true);

  std::vector<std::int32_t> seeds = PasswordSeeds(password);
  if (!encrypt) std::reverse(seeds.begin(), seeds.end());
  std::error_code noSize;
  progressDone_ = 0;
  progressTotal_ = std::filesystem::file_size(state_.WorkingFileName, noSize) * seeds.size();
  std::size_t passesDone = 0;
  const auto settleWorkingFile = [&] {
    if (outputIsInput) {
      KeepWorkingFile({seeds.begin(), seeds.begin() + static_cast<std::ptrdiff_t>(passesDone)});
    } else {
      DiscardWorkingFile();
    }
  };
  try {
    for (const std::int32_t seed : seeds) {
      if (CipherPass(seed) == PassEnd::Stopped) {
        settleWorkingFile();  // the output is cut short: there is no success to report
        return;
      }
      ++passesDone;
    }
  } catch (...) {
    settleWorkingFile();
    throw;
  }
  try {
    FinishRun();
  } catch (...) {
    DiscardWorkingFile();  // the output is whole by now
    throw;
  }
}

PassEnd CipherRuns::CipherPass(std::int32_t seed) {
  File working = File::OpenExisting(state_.WorkingFileName);
  File output = File::CreateOrTruncate(window_.Text(Control::Edit2));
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
  // A cut output over the working file would lose the rest of the data where the output
  // replaces the input.
  if (end == PassEnd::Complete)
    ReplaceWithCopy(window_.Text(Control::Edit2), state_.WorkingFileName);
  return end;
}

void CipherRuns::FinishRun() {
  constexpr int kWipeRounds = 3;
  for (int round = 1; round <= kWipeRounds; ++round) {
    window_.SetStatusText(text::CleaningUp);
    File working = File::OpenExisting(state_.WorkingFileName);
    RandomSource.SetSeed(WipeSeed);
    FillJunkBlock(state_.JunkBlock, RandomSource);
    OverwriteWithBlock(working, state_.JunkBlock);
    if (round == kWipeRounds) working.Sync();  // else the wipe may never reach the disk
    working.Close();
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

// A run that ends early leaves no copy of the user's data behind: overwrite, then delete.
void CipherRuns::DiscardWorkingFile() noexcept {
  try {
    File working = File::OpenExisting(state_.WorkingFileName);
    RandomSource.SetSeed(WipeSeed);
    FillJunkBlock(state_.JunkBlock, RandomSource);
    OverwriteWithBlock(working, state_.JunkBlock);
    working.Close();
  } catch (...) {
    // The failure that ended the run is the one to report; deleting still matters.
  }
  DeleteFile(state_.WorkingFileName);
}

// The output replaced the input, so the working file may hold the only whole copy of the data:
// undo the passes it went through, so it holds the input as it was, and tell the user where it is.
void CipherRuns::KeepWorkingFile(const std::vector<std::int32_t>& appliedSeeds) {
  std::string message =
      "Your data is kept in the temporary storage file: " + AbsolutePath(state_.WorkingFileName) +
      "\nMove it to a safe place before the next run, which replaces it.";
  try {
    UndoPasses(appliedSeeds);
  } catch (...) {
    message += "\nIt could not be turned back into the data as it was before the run.";
  }
  window_.ShowMessage(MessageType::Error, message);
}

// XORing a pass's keystream again restores what the pass read.
void CipherRuns::UndoPasses(const std::vector<std::int32_t>& appliedSeeds) {
  for (const std::int32_t seed : appliedSeeds) {
    File working = File::OpenExisting(state_.WorkingFileName);
    RandomSource.SetSeed(seed);
    for (;;) {
      const std::int64_t position = working.Position();
      const std::size_t read = working.Read(state_.PassBuffer.data(), state_.PassBuffer.size());
      if (read == 0) break;
      XorKeystream(RandomSource, state_.PassBuffer.data(), read);
      working.Seek(position);
      working.Write(state_.PassBuffer.data(), read);
    }
    working.Close();
  }
}

}  // namespace kelvane
