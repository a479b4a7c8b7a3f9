#include "cli/batch.h"

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "age/age_error.h"
#include "burn/burner.h"
#include "cipher/cipher_runs.h"
#include "cli/age_batch.h"
#include "cli/password_input.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/machine_code_page.h"
#include "platform/quoted_name.h"
#include "platform/secrets.h"
#include "platform/standard_streams.h"
#include "recover/random_data_hint.h"
#include "runs/run_state.h"
#include "text/code_page.h"
#include "text/int_conversion.h"

namespace kelvane::cli {
namespace {

bool WouldWriteOverItself(const Job& job) {
  try {
    return SameFile(job.input, job.output);
  } catch (const IoError&) {
    return false;  // the run meets it again and tells it
  }
}

// The jobs of the command line, or why they cannot all run.
std::variant<std::vector<Job>, std::string> JobsOf(const Invocation& invocation) {
  std::vector<Job> jobs;
  if (invocation.action == Action::Burn) {
    for (const std::string& file : invocation.operands) jobs.push_back({file, file});
  } else if (const auto& directory = invocation.targetDirectory) {
    if (const auto shared = SharedBaseName(invocation.operands, *directory)) return *shared;
    for (const std::string& input : invocation.operands) {
      jobs.push_back({input, TargetPath(*directory, input)});
      // The result would take the input's place: an input of the target directory itself.
      if (WouldWriteOverItself(jobs.back())) {
        return QuoteName(input) + " would be written over itself in " + QuoteName(*directory) +
               "; choose another target directory";
      }
    }
  } else {
    jobs.push_back({invocation.operands[0], invocation.operands[1]});
  }
  return jobs;
}

struct Passwords {
  std::string typed;
  std::string again;

  ~Passwords() {
    WipeString(typed);
    WipeString(again);
  }
};

// The two password boxes, or the exit status when they cannot be filled.
std::variant<Passwords, int> TakePasswords(bool fromStdin, int codePage) {
  Passwords result;
  try {
    PasswordAsker asker(fromStdin);
    if (!asker.Usable()) return Refuse(NoTerminalToAskOn);
    result.typed = asker.Ask("Password: ", MaxPasswordLine);
    // Refused before it is asked again. An empty one is left to the run, which has its own
    // message for it, and so is a second entry that differs.
    if (!result.typed.empty()) {
      if (const auto problem = PasswordProblem(result.typed, codePage)) return Refuse(*problem);
    }
    result.again = asker.Again("Verify Password: ", result.typed, MaxPasswordLine);
  } catch (const IoError& error) {
    return Refuse(UnreadablePassword(error));
  }
  return result;
}

// A refusal that would hold for every file of a batch: told once, before any run. A round count
// that is no number is told as the error it is, naming no file.
bool RefusedForAll(const Invocation& invocation, const Passwords& passwords, int codePage,
                   ConsoleReport& report) {
  try {
    const std::optional<const char*> refusal =
        invocation.action == Action::Burn
            ? RoundsRefusal(invocation.rounds)
            : PasswordRefusal(passwords.typed, passwords.again, codePage);
    if (refusal) report.Message(MessageType::Error, *refusal);
    return refusal.has_value();
  } catch (const ConvertError& error) {
    report.ShowUncaughtError(error.what(), std::nullopt);
    return true;
  }
}

// Runs one run; an error that ends it is shown as the window's default error box, after the file
// the failing operation touched. Other errors name the file of the batch, if any.
RunOutcome ShowingErrors(ConsoleReport& report, const std::function<RunOutcome()>& run) {
  const auto named = [](const std::string& path) {
    return path.empty() ? std::nullopt : std::optional<std::string>(path);
  };
  try {
    return run();
  } catch (const StoppedWhileWaiting&) {
    return RunOutcome::Stopped;
  } catch (const age::AgeError& error) {
    report.ShowUncaughtError(error.what(), named(error.Path()));
  } catch (const IoError& error) {
    report.ShowUncaughtError(error.what(), named(error.Path()));
  } catch (const NotRegularFileError& error) {
    // Named by the message's own text, quoted as every other name the console shows.
    const std::string_view message = error.what();
    const std::string quoted = "'" + error.Path() + "'";
    report.ShowUncaughtError(
        message.starts_with(quoted)
            ? QuoteName(error.Path()) + std::string(message.substr(quoted.size()))
            : std::string(message),
        std::nullopt);
  } catch (const std::exception& error) {
    report.ShowUncaughtError(error.what(), std::nullopt);
  }
  return RunOutcome::Failed;
}

}  // namespace

int Refuse(const std::string& message) {
  WriteErrorLine(std::cerr, message);
  return ExitUsage;
}

int RunBatch(const Invocation& invocation, ConsoleReport& report) {
  if (const std::optional<int> status = RunAgeBatch(invocation, report)) return *status;
  const auto jobs = JobsOf(invocation);
  if (const auto* refusal = std::get_if<std::string>(&jobs)) return Refuse(*refusal);
  const std::vector<Job>& files = std::get<std::vector<Job>>(jobs);
  const bool burn = invocation.action == Action::Burn;
  const bool batch = files.size() > 1;

  const MachineCodePage machine = DefaultCodePage();
  const int codePage = invocation.codePage.value_or(machine.codePage);
  std::variant<Passwords, int> taken = Passwords{};
  if (!burn) {
    taken = TakePasswords(invocation.passwordStdin, codePage);
    if (const int* status = std::get_if<int>(&taken)) return *status;
  }
  const Passwords& passwords = std::get<Passwords>(taken);
  if (batch && RefusedForAll(invocation, passwords, codePage, report)) return ExitFailed;

  const Direction direction =
      invocation.action == Action::Decrypt ? Direction::Decrypt : Direction::Encrypt;
  RunState state;
  CipherRuns ciphers(report, state);
  BurnRuns burner(report);
  // A burn cannot be stopped: a signal ends it as it would any program.
  return RunJobs(files, report, state, false, !burn, [&](const Job& job) {
    if (burn) return burner.Run({job.input, invocation.rounds});
    // Where another run holds the folder's named working copy, a console run waits its turn.
    const RunOutcome outcome = ciphers.Run(
        {job.input, job.output, passwords.typed, passwords.again, direction, true, codePage});
    if (outcome == RunOutcome::Completed && direction == Direction::Decrypt &&
        LooksLikeRandomData(job.output)) {
      report.ShowWarning(job.output, RandomDataWarningFor(codePage, invocation.codePage.has_value(),
                                                          machine.fromLanguage));
    }
    return outcome;
  });
}

int RunJobs(const std::vector<Job>& jobs, ConsoleReport& report, RunState& state, bool named,
            bool stoppable, const std::function<RunOutcome(const Job&)>& run) {
  bool failed = false;
  int stoppedBy = 0;
  {
    // Cleared once for the whole batch: a signal between two runs stops the next one at once.
    state.StopRequested = 0;
    std::optional<CaughtSignals> signals;
    if (stoppable) signals.emplace(SignalSet::Stop, true, &state.StopRequested);
    for (std::size_t i = 0; i < jobs.size() && stoppedBy == 0; ++i) {
      const Job& job = jobs[i];
      if (named || jobs.size() > 1) report.ForFile(i + 1, jobs.size(), job.input, job.output);
      const RunOutcome outcome = ShowingErrors(report, [&] { return run(job); });
      report.EndProgress();
      failed = failed || outcome != RunOutcome::Completed;
      // A stop that came too late to cut the last run short leaves its result standing; the runs
      // after a stop are not started.
      const bool cutShort = outcome != RunOutcome::Completed || i + 1 < jobs.size();
      if (signals && cutShort) stoppedBy = CaughtSignals::Caught();
    }
  }
  if (stoppedBy != 0) EndBySignal(stoppedBy);
  return failed ? ExitFailed : ExitCompleted;
}

}  // namespace kelvane::cli
