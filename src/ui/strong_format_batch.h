#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "runs/run_observer.h"
#include "runs/run_state.h"

// The Strong Format window's files: what its file boxes hold, the outputs it proposes, and its
// runs over several files at once.
namespace kelvane {

// The files of a file box: the one path typed, or several, each in double quotes with a space
// between, as a Browse that took several writes them.
std::vector<std::string> FilesInBox(const std::string& text);
std::string FilesBoxText(const std::vector<std::string>& files);
// The output proposed for `input`: NAME.age, or on a decrypt NAME without its ".age" in any case
// (nothing when it has none), as a start with the file proposes it.
std::string ProposedOutput(const std::string& input, bool decrypt);
// An error that ended a run, as the window tells it: it names the file it concerns, the input
// unless the error names another (an identity file).
std::string FileErrorText(const std::exception& error, const std::string& input);

struct BatchFile {
  std::string input;
  std::string output;
};
using FileRun = std::function<RunOutcome(RunObserver& observer, const BatchFile& file)>;

// Runs `run` on each file in turn as one run: one bar for all, and the boxes the files' runs ask
// for held back and shown as one at the end, an error box if any is: the run's own texts for one
// file, a line for each file for several. A failure, an error included, does not stop the files
// after it; a stop does, and shows no box.
RunOutcome RunFiles(RunObserver& observer, const RunState& state,
                    const std::vector<BatchFile>& files, const FileRun& run);

}  // namespace kelvane
