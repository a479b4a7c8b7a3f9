#include "cipher/cipher_runs.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "cipher/password_rule.h"
#include "cipher/password_seeds.h"
#include "keystream/wipe.h"
#include "keystream/junk_block.h"
#include "keystream/random_source.h"
#include "platform/current_folder.h"
#include "platform/file.h"
#include "platform/secrets.h"

namespace kelvane {

std::string WorkingCopyLabel() { return std::string(WorkingCopyLabelPrefix) + CurrentFolder(); }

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
  // A stop restores the window the same way wherever it cut the run short.
  const auto stopped = [this] {
    observer_.StatusText("");
    observer_.Phase(RunPhase::CipherEnded);
    return RunOutcome::Stopped;
  };

  // Writing into a pipe could hang the run, and into a device would report a success.
  RequireRegularIfExists(request.output);
  std::optional<PendingFile> working = SetUpWorkingCopy(request);
  if (!working) return state_.StopRequested != 0 ? stopped() : RunOutcome::Refused;

  const bool encrypt = request.direction == Direction::Encrypt;
  observer_.StatusText(encrypt ? text::Encrypting : text::Decrypting);
  observer_.Phase(encrypt ? RunPhase::Encrypting : RunPhase::Decrypting);

  std::vector<std::int32_t> seeds = PasswordSeeds(password);
  const WipeOnExit wipeSeeds(seeds);
  if (!encrypt) std::reverse(seeds.begin(), seeds.end());
  const auto size = static_cast<std::uint64_t>(working->Contents().Size());
  progressDone_ = 0;
  progressTotal_ = size * seeds.size() + OverwrittenSize(size) * WipeRounds;
  // Declared after the working copy, so that a failure discards the result first.
  std::string resultName;
  std::optional<PendingFile> result = PendingFile::CreateResult(
      request.output, resultName, WipeOnDiscard(JunkBlock), WipeOnDiscard(JunkBlock));
  for (const std::int32_t seed : seeds) {
    if (CipherPass(seed, working->Contents(), result->Contents()) == PassEnd::Stopped) {
      // The result is cut short: there is no success to report, and no copy is left.
      result.reset();
      working.reset();
      return stopped();
    }
  }
  result->Publish(resultName);
  FinishRun(*working, request.direction);
  return RunOutcome::Completed;
}

void CipherRuns::ReportProgress(std::uint64_t bytes) {
  progressDone_ += bytes;
  observer_.Progress(progressDone_, progressTotal_);
}

std::optional<PendingFile> CipherRuns::SetUpWorkingCopy(const CipherRequest& request) {
  File input = File::OpenForReading(request.input);
  const std::string label = WorkingCopyLabel();
  const Folder here = Folder::Open("", label);
  std::optional<PendingFile> working = PendingFile::Create(here, label, WorkingCopyNamed(request));
  if (!working) return std::nullopt;
  working->WipeWhenDiscarded(WipeOnDiscard(JunkBlock));
  // The input's own blocks hold its data anyway: sharing them costs nothing.
  const bool copied =
      CopyContents(input, working->Contents(), CopyBy::Kernel, &state_.StopRequested);
  input.Close();
  if (!copied) return std::nullopt;
  // An output name that only now resolves to the named working copy (a link to it): a pass would
  // empty the file it reads.
  if (working->Name() && SameFile(request.output, WorkingFileName)) {
    working.reset();
    observer_.Message(MessageType::Error, text::WorkingFileNamed);
    return std::nullopt;
  }
  return working;
}

// Where files cannot be unnamed, the working copy has the working file's name: runs in one folder
// take it in turn.
PendingFile::Named CipherRuns::WorkingCopyNamed(const CipherRequest& request) {
  PendingFile::Named named(WipeOnDiscard(JunkBlock));
  named.fixedName = WorkingFileName;
  named.leftoverNotRemoved = text::WorkingFileNotDeleted;
  // Only a named working copy can meet the user's files: it must be neither of them.
  named.mayTakeFixedName = [this, request] {
    if (!SameFile(request.input, WorkingFileName) && !SameFile(request.output, WorkingFileName)) {
      return true;
    }
    observer_.Message(MessageType::Error, text::WorkingFileNamed);
    return false;
  };
  auto told = std::make_shared<bool>(false);
  named.whileHeldElsewhere = [this, told, wait = request.waitForBusyCopy] {
    if (!wait) {
      if (state_.StopRequested == 0) observer_.Message(MessageType::Error, text::WorkingFileBusy);
      return false;
    }
    if (!*told) observer_.StatusText(text::WaitingForWorkingCopy);
    *told = true;
    // Polled, so that a stop ends the wait as it ends a run.
    return state_.StopRequested == 0;
  };
  return named;
}

CipherRuns::PassEnd CipherRuns::CipherPass(std::int32_t seed, File& working, File& output) {
  working.Rewind();
  output.Rewind();
  RandomSource.SetSeed(seed);
  PassEnd end = PassEnd::Complete;
  std::uint64_t unreported = 0;
  for (;;) {
    const std::size_t read = working.Read(PassBuffer.data(), PassBuffer.size());
    XorKeystream(RandomSource, PassBuffer.data(), read);
    output.Write(PassBuffer.data(), read);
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

void CipherRuns::FinishRun(PendingFile& working, Direction direction) {
  for (int round = 1; round <= WipeRounds; ++round) {
    observer_.StatusText(text::CleaningUp);
    // The last round is synced, else it may never reach the disk.
    WipeRound(working.Contents(), JunkBlock, round == WipeRounds,
              [this](std::uint64_t bytes) { ReportProgress(bytes); });
  }
  if (!working.Release()) observer_.Message(MessageType::Error, text::WorkingFileNotDeleted);
  // Only the Decrypt view shows the Decrypt button, and a decrypt run is started only there.
  observer_.Message(MessageType::Information,
                    direction == Direction::Decrypt ? text::Decrypted : text::Encrypted);
  observer_.StatusText(text::Done);
  observer_.Phase(RunPhase::CipherEnded);
}

}  // namespace kelvane
