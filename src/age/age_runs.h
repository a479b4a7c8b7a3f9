#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "age/byte_stream.h"
#include "age/identities.h"
#include "age/keys.h"
#include "keystream/junk_block.h"
#include "platform/pending_file.h"
#include "platform/secrets.h"
#include "runs/run_observer.h"
#include "runs/run_state.h"
#include "text/code_page.h"

namespace kelvane {

namespace text {
inline constexpr const char* NoPassphrase = "Error: Please enter a passphrase";
inline constexpr const char* PassphrasesDiffer = "Error: The two passphrases are not identical";
inline constexpr const char* NoIdentity = "Error: Please give an identity file or a passphrase";
// The plain file's blocks would be freed unwiped under the age file.
inline constexpr const char* AgeOutputIsInput =
    "Error: The output is the input itself: write the age file under another name";
inline constexpr const char* DerivingKey = "Deriving the key from the passphrase...";
inline constexpr const char* Migrating = "Moving file to the strong format...";
inline constexpr const char* Migrated = "File successfully moved to the strong format";
inline constexpr const char* WrongPassphrase = "wrong passphrase";
inline constexpr const char* NoIdentityMatches = "no identity matches";
inline constexpr const char* LegacyLooksRandom =
    "Error: The legacy file decrypts to data that looks random: was the password right? "
    "Nothing was written";
inline constexpr const char* LegacyKeptUnchecked =
    "Error: The legacy file was kept: its password could not be checked on so small a file";
inline constexpr const char* LegacyKeptLookingRandom =
    "Error: The legacy file was kept: it decrypts to data that looks random";
}  // namespace text

// How an age file is sealed: to recipients when any are given, else with the passphrase.
struct AgeSealing {
  std::string passphrase;                   // UTF-8, as typed; no length limit and no code page
  std::string passphraseAgain;              // the same, typed again
  std::vector<std::string> recipients;      // "age1...", or a whole "ssh-ed25519 ..." line
  std::vector<std::string> recipientFiles;  // files of them, one a line
  bool armor = false;
  int workFactor = age::DefaultWorkFactor;

  ~AgeSealing() {
    WipeString(passphrase);
    WipeString(passphraseAgain);
  }
};

// A run reads `source` where one is given, instead of opening the file `input`, and writes to
// `sink` instead of a new file at `output`: a stream, such as standard input or output. The name
// then only names it in messages.
struct AgeEncryptRequest {
  std::string input;
  std::string output;
  AgeSealing sealing;
  age::ByteSource* source = nullptr;
  age::ByteSink* sink = nullptr;
};

// Opened with the passphrase, or with the identities of the identity files when any are given.
struct AgeDecryptRequest {
  std::string input;
  std::string output;
  std::string passphrase;
  std::vector<std::string> identityFiles;
  // As for an encrypt. Each chunk goes to the sink once it is opened, so where a later one
  // fails, the earlier ones are out.
  age::ByteSource* source = nullptr;
  age::ByteSink* sink = nullptr;
  // Called once for each identity file that needs a passphrase (a protected age identity file,
  // an encrypted SSH key), with its name; what it returns is wiped after use. Nothing from it
  // (cancelled), or no function at all (no one to ask), fails the run naming the file; a wrong
  // passphrase is an AgeError saying so of the file.
  age::AskKeyPassphrase askKeyPassphrase = {};

  ~AgeDecryptRequest() { WipeString(passphrase); }
};

// A legacy file moved into an age file in one stream: no plain byte reaches a file.
struct MigrateRequest {
  std::string input;   // the legacy file
  std::string output;  // the age file
  std::string legacyPassword;
  int codePage = FallbackCodePage;
  AgeSealing sealing;
  // Whether decrypted bytes look like random data (the front end's test of a wrong password), or
  // nothing when it cannot tell (too few bytes). A start that does stops the run before anything
  // is written, unless `force`.
  std::function<std::optional<bool>(std::span<const std::uint8_t>)> looksRandom;
  bool force = false;
  // Burns the legacy file once its age file is whole and on the disk, and only when the start
  // showed that the password was right: a known type, text, or bytes judged not random. Else
  // the legacy file is kept, said in an error box, and the run Failed.
  bool burn = false;
  std::string burnRounds = "50";
  // As for an encrypt.
  age::ByteSource* source = nullptr;
  age::ByteSink* sink = nullptr;

  ~MigrateRequest() { WipeString(legacyPassword); }
};

// The strong format's runs. As with the legacy runs, a stop is asked for through
// RunState::StopRequested, read after every chunk; the result takes its name only once whole.
// Errors are exceptions: age::AgeError for a file that is no valid age file or that the key does
// not open ("wrong passphrase", "no identity matches"), IoError for the system's.
class AgeRuns {
 public:
  AgeRuns(RunObserver& observer, RunState& state) : observer_(observer), state_(state) {}

  RunOutcome Encrypt(const AgeEncryptRequest& request);
  RunOutcome Decrypt(const AgeDecryptRequest& request);
  RunOutcome Migrate(const MigrateRequest& request);

 private:
  struct Sealer;
  class Input;
  class Output;
  // The stanzas for the sealing, or nothing when it is refused (its box shown).
  std::optional<std::vector<age::Stanza>> Stanzas(const AgeSealing& sealing,
                                                  const age::FileKey& fileKey);
  std::optional<const char*> SealingRefusal(const AgeSealing& sealing);
  // Seals the plain bytes into a new age file at `output`, published whole once `input` is
  // closed, or into `sink` when given: `held` bytes in `block` first, then each time what `next`
  // puts there, till it gives 0.
  RunOutcome Seal(const AgeSealing& sealing, const std::string& output, age::ByteSink* sink,
                  const char* status, Input& input, std::vector<std::uint8_t>& block,
                  std::size_t held, const std::function<std::size_t()>& next);
  RunOutcome Stopped();
  void Finished(const char* message);

  RunObserver& observer_;
  RunState& state_;
  JunkBlockType JunkBlock{};
};

// Whether the file begins as an age file does (its version line or its armor); nothing for a
// file that cannot be read.
std::optional<bool> IsAgeFile(const std::string& path);

// A new X25519 identity as age-keygen writes it, into the new file `path` (owner-only), or into
// `identityText` when `path` is empty. Returns its recipient. Refuses to replace a file. With a
// passphrase, what is written is that text sealed with it, in the armored form (as
// `age-keygen | age -p -a` gives): text, so it may be shown, pasted or printed like any key file.
std::string GenerateIdentity(const std::string& path, std::string* identityText,
                             std::string_view passphrase = {},
                             int workFactor = age::DefaultWorkFactor);
// Throws as GenerateIdentity does when `path` exists: for a refusal before a passphrase is asked.
void RefuseExistingKeyFile(const std::string& path);

// The recipients of the identity file `path`, as `keygen -y` prints them ("age1..." or
// "ssh-... AAAA..." lines), `ask` called as a decrypt calls it. Throws as a decrypt would.
std::vector<std::string> PublicKeysOfIdentityFile(const std::string& path,
                                                  const age::AskKeyPassphrase& ask = {});

}  // namespace kelvane
