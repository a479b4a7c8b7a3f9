#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keystream/junk_block.h"
#include "keystream/random_source.h"
#include "platform/file.h"
#include "platform/machine_code_page.h"
#include "platform/pending_file.h"
#include "platform/secrets.h"
#include "runs/run_observer.h"
#include "runs/run_state.h"
#include "runs/run_texts.h"
#include "text/code_page.h"

namespace kelvane {

// The name of the working copy, the passes' copy of the input in the current directory. It has a
// name only where the system has no unnamed files, or refuses them. The original program named it
// by the bytes "encrypt." 0xEB "nc" of the machine's code page ("encrypt.ënc" under code page
// 1252).
inline const std::string WorkingFileName = AnsiFileName("encrypt.\xEBnc");

// How errors name the working copy of a run in the current directory: this, then the folder.
inline constexpr std::string_view WorkingCopyLabelPrefix = "working copy in ";
std::string WorkingCopyLabel();

// Rounds of the wipe pattern over the working copy at a run's end.
inline constexpr int WipeRounds = 3;

namespace text {
inline constexpr const char* NoFiles = "Error: Please enter an input and an output file";
inline constexpr const char* PasswordsDiffer =
    "Error: Characters in the 'Password' and the 'Verify Password' box are not identical";
inline constexpr const char* NoPassword = "Error: Please enter a password";
inline constexpr const char* PasswordTooLong =
    "Error: The password can hold at most nine characters";
inline constexpr const char* PasswordCharacters =
    "Error: The password can hold only characters of the Windows-1252 character set";
inline constexpr const char* WorkingFileNamed =
    "Error: The temporary storage file encrypt.\xC3\xABnc cannot be the input or the output file; "
    "move or rename it first";
inline constexpr const char* WorkingFileBusy =
    "Error: Another run in this folder is using the temporary storage file encrypt.\xC3\xABnc; "
    "try again when it has finished";
inline constexpr const char* WaitingForWorkingCopy = "Waiting for another run in this folder...";
inline constexpr const char* Encrypting = "Encrypting file...";
inline constexpr const char* Decrypting = "Decrypting file...";
inline constexpr const char* CleaningUp = "Cleaning up Files...";
inline constexpr const char* WorkingFileNotDeleted =
    "Temporary storage file: encrypt.\xC3\xABnc, could not be deleted";
inline constexpr const char* Encrypted = "File successfully Encrypted";
inline constexpr const char* Decrypted = "File successfully decrypted";
}  // namespace text

enum class Direction { Encrypt, Decrypt };

// What the Encrypt and Decrypt buttons start: the window's boxes, or the console's arguments.
struct CipherRequest {
  std::string input;
  std::string output;
  std::string password;       // UTF-8, as typed
  std::string passwordAgain;  // the same, typed again
  Direction direction = Direction::Encrypt;
  // Where the working copy must be a named file and another run holds it: wait for it (the
  // run says so in its status line), or refuse.
  bool waitForBusyCopy = false;
  int codePage = FallbackCodePage;  // the Windows ANSI code page the password's bytes are taken in

  ~CipherRequest() {
    WipeString(password);
    WipeString(passwordAgain);
  }
};

// The refusal of the two password boxes, in the order the runs check them, or nothing; then
// `codes` (if given) gets the password's bytes in the code page.
std::optional<const char*> PasswordRefusal(const std::string& password, const std::string& again,
                                           int codePage, std::string* codes = nullptr);

// The encrypt and decrypt runs, with their passes and the wipe. A stop is asked for through
// RunState::StopRequested, from any thread. Whoever starts a run clears it first, before the run
// can be stopped: a Stop clicked while no run was going must not cut the next one short, and one
// clicked as the run starts must not be lost.
class CipherRuns {
 public:
  CipherRuns(RunObserver& observer, RunState& state) : observer_(observer), state_(state) {}

  RunOutcome Run(const CipherRequest& request);

  // The passes' generator, for tests that follow the passes' seeds.
  const TRandomSource& PassGenerator() const { return RandomSource; }

 private:
  enum class PassEnd { Complete, Stopped };

  std::optional<const char*> CheckRequest(const CipherRequest& request, std::string& codes);
  // The set-up: a fresh working copy holding the bytes of the input, for a run whose result goes
  // to the output. Nothing when the run is refused (its box shown) or stopped before it began.
  std::optional<PendingFile> SetUpWorkingCopy(const CipherRequest& request);
  PendingFile::Named WorkingCopyNamed(const CipherRequest& request);
  // XORs the working copy with the keystream of `seed` into the result, then copies the result
  // back over the working copy. Ends early, with the blocks done so far, on a stop request.
  PassEnd CipherPass(std::int32_t seed, File& working, File& result);
  // Wipes and releases the working copy, reports and restores the buttons.
  void FinishRun(PendingFile& working, Direction direction);
  void ReportProgress(std::uint64_t bytes);

  RunObserver& observer_;
  RunState& state_;
  // Shared by the wipe of the working copy and the discards.
  JunkBlockType JunkBlock{};
  // The passes' generator, this run's alone.
  TRandomSource RandomSource;
  // The one block buffer of the passes.
  std::array<std::uint8_t, 2048> PassBuffer{};
  // The run's progress over all its passes and wipe rounds.
  std::uint64_t progressDone_ = 0;
  std::uint64_t progressTotal_ = 0;
};

}  // namespace kelvane
