#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cipher/run_state.h"
#include "platform/file.h"
#include "platform/pending_file.h"
#include "platform/window_operations.h"

namespace kelvane {

// The name of the working copy, the passes' copy of the input in the current directory. It has a
// name only where the file system refuses unnamed files. On Windows the name ends in the single
// byte 0xEB ("ë" in code page 1252); here it is the UTF-8 form of the same name.
inline const std::string WorkingFileName = "encrypt.\xC3\xABnc";

// Fixed, so every wipe round writes the same pattern; the working file is deleted afterwards, so
// no stored file depends on its value.
inline constexpr std::int32_t WipeSeed = 0x4B454C56;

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
inline constexpr const char* Encrypting = "Encrypting file...";
inline constexpr const char* Decrypting = "Decrypting file...";
inline constexpr const char* CleaningUp = "Cleaning up Files...";
inline constexpr const char* Done = "Done";
inline constexpr const char* WorkingFileNotDeleted =
    "Temporary storage file: encrypt.\xC3\xABnc, could not be deleted";
inline constexpr const char* Encrypted = "File successfully Encrypted";
inline constexpr const char* Decrypted = "File successfully decrypted";
}  // namespace text

enum class PassEnd { Complete, Stopped };

// The encrypt and decrypt runs, with their passes and the wipe, on the main window's controls.
class CipherRuns {
 public:
  CipherRuns(WindowOperations& window, RunState& state) : window_(window), state_(state) {}

  void EncryptRun();  // the Encrypt button
  void DecryptRun();  // the Decrypt button
  void Stop();        // the Stop button

  // The set-up: a fresh working copy holding the bytes of `inputPath`, for a run whose result
  // goes to `outputPath`. False when the run is refused (its box shown) before anything changed.
  bool SetUpWorkingCopy(const std::string& inputPath, const std::string& outputPath);
  // XORs the working copy with the keystream of `seed` into the run's result, then copies the
  // result back over the working copy. Ends early, with the blocks done so far, on a stop request.
  PassEnd CipherPass(std::int32_t seed);
  // Gives the whole result the output's name.
  void PublishResult();
  // Wipes and releases the working copy, reports and restores the buttons.
  void FinishRun();

  // The working copy and the result while a run has them.
  const PendingFile* WorkingCopy() const { return working_ ? &*working_ : nullptr; }
  const PendingFile* Result() const { return result_ ? &*result_ : nullptr; }

 private:
  enum class Direction { Encrypt, Decrypt };
  void Run(Direction direction);
  bool CheckInputs(std::string& password);
  void CreateResult();
  // A run that ends early leaves no copy of the data behind: each is overwritten, then released.
  void DiscardAll() noexcept;
  void Discard(std::optional<PendingFile>& file) noexcept;

  WindowOperations& window_;
  RunState& state_;
  std::optional<PendingFile> working_;
  std::optional<PendingFile> result_;
  std::string outputPath_;
  std::string resultName_;
  // The run's progress over all its passes, for RunState::Progress.
  std::uint64_t progressDone_ = 0;
  std::uint64_t progressTotal_ = 0;
};

}  // namespace kelvane
