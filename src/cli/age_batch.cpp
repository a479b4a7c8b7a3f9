#include "cli/age_batch.h"

#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "age/age_error.h"
#include "age/age_runs.h"
#include "age/armor.h"
#include "age/byte_stream.h"
#include "age/identities.h"
#include "age/recipients.h"
#include "cli/batch.h"
#include "cli/password_input.h"
#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/machine_code_page.h"
#include "platform/quoted_name.h"
#include "platform/secrets.h"
#include "platform/standard_streams.h"
#include "recover/random_data_hint.h"
#include "runs/run_state.h"
#include "text/code_page.h"
#include "text/default_error_text.h"

namespace kelvane::cli {
namespace {

// A passphrase has no length limit worth the name; a line this long is refused, not cut.
constexpr std::size_t kLongestPassphrase = 64 << 10;

// What is asked before the runs: the legacy password for a migrate, the passphrase (twice, to
// seal a file) unless keys do the work.
struct Secrets {
  std::string legacyPassword;
  std::string passphrase;
  std::string passphraseAgain;

  ~Secrets() {
    WipeString(legacyPassword);
    WipeString(passphrase);
    WipeString(passphraseAgain);
  }
};

std::variant<Secrets, int> TakeSecrets(const Invocation& invocation, bool sealing, bool opening,
                                       int codePage) {
  Secrets secrets;
  const bool migrate = invocation.action == Action::Migrate;
  const bool passphrase =
      (sealing && invocation.recipients.empty() && invocation.recipientFiles.empty()) ||
      (opening && invocation.identityFiles.empty());
  if (!migrate && !passphrase) return secrets;
  try {
    PasswordAsker asker(invocation.passwordStdin);
    if (!asker.Usable() && !invocation.targetDirectory &&
        invocation.operands[0] == StandardStream) {
      return Refuse(
          "no terminal to ask for the password on, and standard input is the INPUT ('-'); name "
          "the input file to give the password with --password-stdin");
    }
    if (!asker.Usable()) return Refuse(NoTerminalToAskOn);
    if (migrate) {
      secrets.legacyPassword = asker.Ask("Legacy password: ", MaxPasswordLine);
      if (!secrets.legacyPassword.empty()) {
        if (const auto problem = PasswordProblem(secrets.legacyPassword, codePage)) {
          return Refuse(*problem);
        }
      }
    }
    if (passphrase) {
      secrets.passphrase =
          asker.Ask(sealing ? "New passphrase: " : "Passphrase: ", kLongestPassphrase);
      if (secrets.passphrase.size() > kLongestPassphrase) {
        return Refuse("the passphrase is longer than " + std::to_string(kLongestPassphrase) +
                      " bytes");
      }
      if (sealing && !secrets.passphrase.empty()) {
        secrets.passphraseAgain =
            asker.Again("Verify new passphrase: ", secrets.passphrase, kLongestPassphrase);
      }
    }
  } catch (const IoError& error) {
    return Refuse(UnreadablePassword(error));
  }
  return secrets;
}

// The passphrases of identity files, asked at the terminal, or with --password-stdin read from
// the lines of standard input: each file's once, however many runs open with it.
class KeyPassphrases {
 public:
  explicit KeyPassphrases(bool fromStdin) : fromStdin_(fromStdin) {}
  ~KeyPassphrases() {
    for (auto& given : given_) WipeString(given.second);
  }
  KeyPassphrases(const KeyPassphrases&) = delete;
  KeyPassphrases& operator=(const KeyPassphrases&) = delete;

  age::AskKeyPassphrase Asker() {
    return [this](const std::string& file) { return Ask(file); };
  }

 private:
  // Nothing for an empty line: the user gave none.
  std::optional<std::string> Ask(const std::string& file) {
    auto known = given_.find(file);
    if (known == given_.end()) {
      std::string passphrase;
      try {
        PasswordAsker asker(fromStdin_);
        if (!asker.Usable()) {
          throw age::AgeError(
              "the identity file needs a passphrase, and there is no terminal to ask for it on; "
              "give it with --password-stdin",
              file);
        }
        const std::string prompt = "Passphrase for " + ShownName(file) + ": ";
        passphrase = asker.Ask(prompt.c_str(), kLongestPassphrase);
      } catch (const IoError& error) {
        throw age::AgeError(UnreadablePassword(error), file);
      }
      known = given_.emplace(file, passphrase).first;
      WipeString(passphrase);
    }
    if (known->second.empty()) return std::nullopt;
    return known->second;
  }

  bool fromStdin_;
  std::map<std::string, std::string> given_;
};

// The new passphrase of a protected identity, asked twice, into `passphrase`; or the exit status
// of a refusal.
std::optional<int> AskNewKeyPassphrase(bool fromStdin, std::string& passphrase) {
  try {
    PasswordAsker asker(fromStdin);
    if (!asker.Usable()) return Refuse(NoTerminalToAskOn);
    passphrase = asker.Ask("New passphrase: ", kLongestPassphrase);
    std::string again = asker.Again("Verify new passphrase: ", passphrase, kLongestPassphrase);
    const WipeOnExit wipeAgain(again);
    if (passphrase.empty()) return Refuse("no passphrase given; the identity is not written");
    if (passphrase != again) return Refuse("the two passphrases are not identical");
  } catch (const IoError& error) {
    return Refuse(UnreadablePassword(error));
  }
  return std::nullopt;
}

// Runs a keygen's work on the key file `path`; its error told as the window's default box, after
// the file it names (else `path`). The exit status.
int OnKeyFile(const std::string& path, const std::function<void()>& work) {
  try {
    work();
  } catch (const age::AgeError& error) {
    WriteErrorLine(std::cerr, DefaultErrorText(error.what()), ShownName(error.Path()));
    return ExitFailed;
  } catch (const IoError& error) {
    WriteErrorLine(std::cerr, DefaultErrorText(error.what()), ShownName(path));
    return ExitFailed;
  }
  return ExitCompleted;
}

// The public keys of the identity file, one a line, as age-keygen -y prints them.
int PrintPublicKeys(const Invocation& invocation) {
  const std::string& path = invocation.operands[0];
  KeyPassphrases passphrases(invocation.passwordStdin);
  return OnKeyFile(path, [&] {
    for (const std::string& key : PublicKeysOfIdentityFile(path, passphrases.Asker())) {
      std::cout << key << '\n';
    }
    std::cout << std::flush;
  });
}

int Keygen(const Invocation& invocation) {
  if (invocation.publicKeys) return PrintPublicKeys(invocation);
  const std::string path = invocation.outputFile.value_or("");
  std::string passphrase;
  const WipeOnExit wipePassphrase(passphrase);
  if (invocation.keyPassphrase) {
    // A file that would be refused is refused before its passphrase is typed twice for nothing.
    if (!path.empty()) {
      const int status = OnKeyFile(path, [&] { RefuseExistingKeyFile(path); });
      if (status != ExitCompleted) return status;
    }
    if (const auto refused = AskNewKeyPassphrase(invocation.passwordStdin, passphrase)) {
      return *refused;
    }
  }
  return OnKeyFile(path, [&] {
    std::string text;
    const WipeOnExit wipeText(text);
    const std::string recipient = GenerateIdentity(path, &text, passphrase);
    if (path.empty()) std::cout << text << std::flush;
    // As age-keygen: the public key is told wherever the identity goes unseen.
    if (!path.empty() || !StandardOutputIsTerminal()) {
      std::cerr << "Public key: " << recipient << '\n';
    }
  });
}

// The recipients of '-R -': standard input's lines, each checked, comments and blank lines left
// out; or the exit status of a refusal.
std::variant<std::vector<std::string>, int> StandardInputRecipients(RunState& state) {
  constexpr std::size_t kLargest = 1 << 20;
  std::string text(kLargest + 1, '\0');
  std::size_t filled = 0;
  try {
    for (std::size_t n = 1; n > 0 && filled < text.size(); filled += n) {
      n = ReadStandardInput(text.data() + filled, text.size() - filled, &state.StopRequested);
    }
  } catch (const IoError& error) {
    WriteErrorLine(std::cerr, DefaultErrorText(error.what()), ShownName(StandardInputName));
    return ExitFailed;
  }
  text.resize(filled);
  const std::string name = StandardInputName;
  try {
    if (filled > kLargest) throw age::AgeError("too large for a key file", name);
    if (age::ParseRecipientLines(text, name).empty()) {
      throw age::AgeError("the recipients file holds no recipient", name);
    }
  } catch (const age::AgeError& error) {
    WriteErrorLine(std::cerr, DefaultErrorText(error.what()), ShownName(error.Path()));
    return ExitFailed;
  }
  std::vector<std::string> lines;
  age::ForEachKeyLine(text, [&](std::string_view line, std::size_t) { lines.emplace_back(line); });
  return lines;
}

// Whether the decrypt is of age files: all of its inputs begin as one, or none. Inputs that
// cannot be read go with the others, to fail in their own run. Standard input, when it is the
// input, is looked at through `standardInput`, which keeps what it read for the run; a legacy
// decrypt from it or to standard output (`streamsOut`) is refused, as the legacy runs take no '-'.
std::variant<bool, int> DecryptsAge(const Invocation& invocation,
                                    age::StandardInputSource* standardInput, bool streamsOut) {
  bool anyAge = false;
  bool anyLegacy = false;
  const std::size_t inputs = invocation.targetDirectory ? invocation.operands.size() : 1;
  for (std::size_t i = 0; i < inputs; ++i) {
    std::optional<bool> isAge;
    if (standardInput != nullptr) {
      isAge = age::DetectAgeForm(standardInput->Start(1 << 10)) != age::AgeForm::None;
    } else {
      isAge = IsAgeFile(invocation.operands[i]);
    }
    if (isAge) (*isAge ? anyAge : anyLegacy) = true;
  }
  if (anyAge && anyLegacy) {
    return Refuse("age files and legacy files cannot be decrypted in one run; name them apart");
  }
  if (anyLegacy && (standardInput != nullptr || streamsOut)) {
    return Refuse(std::string(standardInput != nullptr ? "standard input is no age file; " : "") +
                  "a legacy file is decrypted only from and to named files, as its run works "
                  "on a copy: name them instead of '-'");
  }
  // An input that cannot be read, to standard output: its run tells why.
  if (streamsOut) return true;
  if (!anyAge && !invocation.identityFiles.empty()) {
    return Refuse("option '-i' is only for age files");
  }
  return anyAge;
}

}  // namespace

std::optional<int> RunAgeBatch(const Invocation& invocation, ConsoleReport& report) {
  const Action action = invocation.action;
  if (action == Action::Keygen) return Keygen(invocation);
  if (action != Action::Decrypt && action != Action::Migrate &&
      !(action == Action::Encrypt && invocation.age)) {
    return std::nullopt;
  }
  // Without a target directory the operands are INPUT and OUTPUT, either of which may be '-';
  // with one, none is (the command line refused it).
  const bool streamsIn = !invocation.targetDirectory && invocation.operands[0] == StandardStream;
  const bool streamsOut = !invocation.targetDirectory && invocation.operands[1] == StandardStream;
  RunState state;
  std::optional<age::StandardInputSource> standardInput;
  if (streamsIn) standardInput.emplace(&state.StopRequested);
  if (action == Action::Decrypt) {
    const auto decryptsAge =
        DecryptsAge(invocation, standardInput ? &*standardInput : nullptr, streamsOut);
    if (const int* status = std::get_if<int>(&decryptsAge)) return *status;
    if (!std::get<bool>(decryptsAge)) return std::nullopt;
  }
  const bool migrate = action == Action::Migrate;
  // As age does: binary bytes on a terminal show nothing useful, and can upset it.
  if (streamsOut && action != Action::Decrypt && !invocation.armor && StandardOutputIsTerminal()) {
    return Refuse(
        "standard output is a terminal, which shows an age file's binary bytes as garbage: "
        "give -a for the armored (text) form, or redirect the output to a file or a pipe");
  }

  std::vector<Job> jobs;
  if (const auto& directory = invocation.targetDirectory) {
    if (const auto shared = SharedBaseName(invocation.operands, *directory)) return Refuse(*shared);
    for (const std::string& input : invocation.operands) {
      jobs.push_back({input, TargetPath(*directory, input) + (migrate ? ".age" : "")});
    }
  } else {
    jobs.push_back({streamsIn ? StandardInputName : invocation.operands[0],
                    streamsOut ? StandardOutputName : invocation.operands[1]});
  }
  std::optional<age::StandardOutputSink> standardOutput;
  if (streamsOut) {
    standardOutput.emplace(&state.StopRequested);
    report.KeepOutputForData();
  }
  age::ByteSource* source = standardInput ? &*standardInput : nullptr;
  age::ByteSink* sink = standardOutput ? &*standardOutput : nullptr;

  std::vector<std::string> recipientFiles = invocation.recipientFiles;
  std::vector<std::string> recipients = invocation.recipients;
  if (const auto dash = std::find(recipientFiles.begin(), recipientFiles.end(), StandardStream);
      dash != recipientFiles.end()) {
    recipientFiles.erase(dash);
    const auto taken = StandardInputRecipients(state);
    if (const int* status = std::get_if<int>(&taken)) return *status;
    const auto& lines = std::get<std::vector<std::string>>(taken);
    recipients.insert(recipients.end(), lines.begin(), lines.end());
  }
  KeyPassphrases keyPassphrases(invocation.passwordStdin);

  const MachineCodePage machine = DefaultCodePage();
  const int codePage = invocation.codePage.value_or(machine.codePage);
  auto taken =
      TakeSecrets(invocation, action != Action::Decrypt, action == Action::Decrypt, codePage);
  if (const int* status = std::get_if<int>(&taken)) return *status;
  const Secrets& secrets = std::get<Secrets>(taken);

  AgeRuns runs(report, state);
  // Named even when alone: "wrong passphrase" must say of which file.
  return RunJobs(jobs, report, state, true, true, [&](const Job& job) {
    if (action == Action::Decrypt) {
      AgeDecryptRequest request{job.input, job.output, secrets.passphrase, invocation.identityFiles,
                                source,    sink};
      request.askKeyPassphrase = keyPassphrases.Asker();
      return runs.Decrypt(request);
    }
    AgeSealing sealing;
    sealing.passphrase = secrets.passphrase;
    sealing.passphraseAgain = secrets.passphraseAgain;
    sealing.recipients = recipients;
    sealing.recipientFiles = recipientFiles;
    sealing.armor = invocation.armor;
    if (!migrate) {
      return runs.Encrypt({job.input, job.output, std::move(sealing), source, sink});
    }
    MigrateRequest request;
    request.input = job.input;
    request.output = job.output;
    request.legacyPassword = secrets.legacyPassword;
    request.codePage = codePage;
    request.sealing = std::move(sealing);
    bool lookedRandom = false;
    request.looksRandom = [&lookedRandom](std::span<const std::uint8_t> bytes) {
      const std::optional<bool> judged = JudgeRandomBytes(bytes);
      lookedRandom = judged == true;
      return judged;
    };
    request.force = invocation.force;
    request.burn = invocation.burn;
    request.burnRounds = invocation.rounds;
    request.source = source;
    request.sink = sink;
    const RunOutcome result = runs.Migrate(request);
    if (result == RunOutcome::Refused && lookedRandom) {
      report.ShowWarning(job.input, "give --force to move it all the same");
    }
    return result;
  });
}

}  // namespace kelvane::cli
