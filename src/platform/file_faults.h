#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/descriptor.h"

namespace kelvane {

// Every system call of the platform layer asks this seam first, so tests can make any one of them
// fail the way the system would (a refused delete, a failed close...), be interrupted, or move
// fewer bytes than asked, where no real file system can be made to.
enum class FileOp {
  Open,
  OpenPath,       // a folder that may not be listed, opened only to reach into it (O_PATH)
  Create,         // a named file
  CreateUnnamed,  // a file with no name yet (O_TMPFILE)
  Read,
  Write,
  Size,
  Position,  // asking or setting the position
  Sync,
  Writeback,  // starting to write a file's data to the disk, without waiting
  Close,
  Copy,  // one kernel copy call
  Delete,
  Link,      // giving an unnamed file a name
  Rename,    // moving a whole result over its target
  Replace,   // the system's replacement of a file by another, where it has one (ReplaceFileW)
  Truncate,  // setting a file's end
  Lock,
  Mode,     // setting permission bits
  Owner,    // handing a result to the owner of the file it replaces
  Status,   // the type, identity or size of an open file (fstat)
  LookUp,   // the same by name, or where a link leads (fstatat, stat, readlink)
  Control,  // a descriptor's flags (fcntl)
  Access,   // whether a name may be written (faccessat)
  Scan,     // listing a folder's names
  // Not on a file: the path of such a call names what it works on, or is empty.
  TerminalMode,   // whether a terminal or console it is, asking or setting its mode
  Signals,        // catching a signal or a console's Ctrl-C, giving it back, raising one
  Wait,           // waiting until a stream can be read or written (poll)
  Clock,          // reading the system's clock
  CurrentFolder,  // asking the process's current folder
  EnterFolder,    // changing it
  ProcessLimit,   // the process's own limits: no core dump, no crash dialog
};

const char* FileOpName(FileOp op);

// One call as the seam sees it. `fd` is the descriptor the call works on (NoHandle() for calls on
// a name alone); for Read, Write and Copy the hook may lower `count` to make the transfer short.
struct FileCall {
  FileOp op;
  const std::string& path;
  NativeHandle fd = NoHandle();
  std::size_t count = 0;
};

// Returns the system's own error code to fail the call with (errno on POSIX, a Win32 error on
// Windows), InterruptedCall to have it interrupted (the layer makes it again), or 0 to let it run.
using FaultHook = std::function<int(FileCall& call)>;

// Not an error of any system: a call cut short by a signal, as POSIX's EINTR.
inline constexpr int InterruptedCall = -1;

void SetFaultHook(FaultHook hook);
int InjectedFault(FileCall& call);

}  // namespace kelvane
