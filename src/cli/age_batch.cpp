#include "cli/age_batch.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "age/age_error.h"
#include "age/age_runs.h"
#include "cli/batch.h"
#include "cli/password_input.h"
#include "cli/random_data_hint.h"
#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/quoted_name.h"
#include "platform/secrets.h"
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

class Asker {
 public:
  explicit Asker(bool fromStdin)
      : fromStdin_(fromStdin), terminal_(fromStdin ? std::nullopt : Terminal::Open()) {}
  bool Usable() const { return fromStdin_ || terminal_.has_value(); }
  // From the terminal, or the next line of standard input.
  std::string Ask(const char* prompt, std::size_t longest) {
    return terminal_ ? terminal_->AskHidden(prompt, longest) : ReadStandardInputLine(longest);
  }
  std::string Again(const char* prompt, const std::string& first, std::size_t longest) {
    return terminal_ ? terminal_->AskHidden(prompt, longest) : first;
  }

 private:
  bool fromStdin_;
  std::optional<Terminal> terminal_;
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
    Asker asker(invocation.passwordStdin);
    if (!asker.Usable()) {
      return Refuse("no terminal to ask for the password on; give it with --password-stdin");
    }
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
  } catch (const std::system_error& error) {
    return Refuse(std::string("cannot read the password: ") + std::strerror(error.code().value()));
  }
  return secrets;
}

int Keygen(const Invocation& invocation) {
  const std::string path = invocation.outputFile.value_or("");
  try {
    std::string text;
    const WipeOnExit wipeText(text);
    const std::string recipient = GenerateIdentity(path, &text);
    if (path.empty()) std::cout << text << std::flush;
    // As age-keygen: the public key is told wherever the identity goes unseen.
    if (!path.empty() || !StandardOutputIsTerminal()) {
      std::cerr << "Public key: " << recipient << '\n';
    }
  } catch (const age::AgeError& error) {
    std::cerr << "kelvane-cli: " << ShownName(error.Path()) << ": "
              << DefaultErrorText(error.what()) << '\n';
    return ExitFailed;
  } catch (const IoError& error) {
    std::cerr << "kelvane-cli: " << ShownName(path) << ": " << DefaultErrorText(error.what())
              << '\n';
    return ExitFailed;
  }
  return ExitCompleted;
}

// Whether the decrypt is of age files: all of its inputs begin as one, or none. Inputs that
// cannot be read go with the others, to fail in their own run.
std::variant<bool, int> DecryptsAge(const Invocation& invocation) {
  bool anyAge = false;
  bool anyLegacy = false;
  const std::size_t inputs = invocation.targetDirectory ? invocation.operands.size() : 1;
  for (std::size_t i = 0; i < inputs; ++i) {
    if (const std::optional<bool> isAge = IsAgeFile(invocation.operands[i])) {
      (*isAge ? anyAge : anyLegacy) = true;
    }
  }
  if (anyAge && anyLegacy) {
    return Refuse("age files and legacy files cannot be decrypted in one run; name them apart");
  }
  if (!anyAge && !invocation.identityFiles.empty()) {
    return Refuse("option '-i' is only for age files");
  }
  return anyAge;
}

}  // namespace

std::optional<int> RunAgeBatch(const Invocation& invocation, ConsoleReport& report) {
  const Action action = invocation.action;
  if (action == Action::Keygen) return Keygen(invocation);
  if (action == Action::Decrypt) {
    const auto decryptsAge = DecryptsAge(invocation);
    if (const int* status = std::get_if<int>(&decryptsAge)) return *status;
    if (!std::get<bool>(decryptsAge)) return std::nullopt;
  } else if (action != Action::Migrate && !(action == Action::Encrypt && invocation.age)) {
    return std::nullopt;
  }
  const bool migrate = action == Action::Migrate;

  std::vector<Job> jobs;
  if (const auto& directory = invocation.targetDirectory) {
    if (const auto shared = SharedBaseName(invocation.operands, *directory)) return Refuse(*shared);
    for (const std::string& input : invocation.operands) {
      jobs.push_back({input, TargetPath(*directory, input) + (migrate ? ".age" : "")});
    }
  } else {
    jobs.push_back({invocation.operands[0], invocation.operands[1]});
  }

  const MachineCodePage machine = DefaultCodePage();
  const int codePage = invocation.codePage.value_or(machine.codePage);
  auto taken =
      TakeSecrets(invocation, action != Action::Decrypt, action == Action::Decrypt, codePage);
  if (const int* status = std::get_if<int>(&taken)) return *status;
  const Secrets& secrets = std::get<Secrets>(taken);

  RunState state;
  AgeRuns runs(report, state);
  bool failed = false;
  int stoppedBy = 0;
  {
    state.StopRequested = 0;
    CaughtSignals signals(SignalSet::Stop, true, &state.StopRequested);
    for (std::size_t i = 0; i < jobs.size() && stoppedBy == 0; ++i) {
      const Job& job = jobs[i];
      // Named even when alone: "wrong passphrase" must say of which file.
      report.ForFile(i + 1, jobs.size(), job.input, job.output);
      const RunOutcome outcome = ShowingErrors(report, [&] {
        if (action == Action::Decrypt) {
          AgeDecryptRequest request{job.input, job.output, secrets.passphrase,
                                    invocation.identityFiles};
          return runs.Decrypt(request);
        }
        AgeSealing sealing;
        sealing.passphrase = secrets.passphrase;
        sealing.passphraseAgain = secrets.passphraseAgain;
        sealing.recipients = invocation.recipients;
        sealing.recipientFiles = invocation.recipientFiles;
        sealing.armor = invocation.armor;
        if (!migrate) return runs.Encrypt({job.input, job.output, std::move(sealing)});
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
        const RunOutcome result = runs.Migrate(request);
        if (result == RunOutcome::Refused && lookedRandom) {
          report.ShowWarning(job.input, "give --force to move it all the same");
        }
        return result;
      });
      report.EndProgress();
      failed = failed || outcome != RunOutcome::Completed;
      const bool cutShort = outcome != RunOutcome::Completed || i + 1 < jobs.size();
      if (cutShort) stoppedBy = CaughtSignals::Caught();
    }
  }
  if (stoppedBy != 0) EndBySignal(stoppedBy);
  return failed ? ExitFailed : ExitCompleted;
}

}  // namespace kelvane::cli
