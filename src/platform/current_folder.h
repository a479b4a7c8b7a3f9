#pragma once

#include <string>

namespace kelvane {

// The process's current folder, where a legacy run keeps its working file; "." when the system
// cannot tell it (a folder removed under the process).
std::string CurrentFolder();

// Makes the folder of a chosen file the current one, as the legacy program's file dialog did, so
// the next run's working file goes beside it. A folder that is gone by now leaves the current one
// as it was: the run reports what it meets there.
void EnterFolderOf(const std::string& file);

}  // namespace kelvane
