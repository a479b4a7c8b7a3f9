/*
 * Keeps one process-wide hook that can make system calls fail or run short, and gives operations
 * their printable names. SetFaultHook replaces the hook; InjectedFault runs it for a call about to
 * be made. The hook is read without a lock, so it must not be replaced while another thread may be
 * making calls.
 */
#include "platform/file_faults.h"

#include <utility>

namespace kelvane {
namespace {
FaultHook& Hook() {
  // Built on first use, so it is ready even for a call made during static initialisation.
  static FaultHook hook;
  return hook;
}
}  // namespace

const char* FileOpName(FileOp op) {
  switch (op) {
    case FileOp::Open:
      return "open";
    case FileOp::OpenPath:
      return "open-path";
    case FileOp::Create:
      return "create";
    case FileOp::CreateUnnamed:
      return "create-unnamed";
    case FileOp::Read:
      return "read";
    case FileOp::Write:
      return "write";
    case FileOp::Size:
      return "size";
    case FileOp::Position:
      return "position";
    case FileOp::Sync:
      return "sync";
    case FileOp::Writeback:
      return "writeback";
    case FileOp::Close:
      return "close";
    case FileOp::Copy:
      return "copy";
    case FileOp::Delete:
      return "delete";
    case FileOp::Link:
      return "link";
    case FileOp::Rename:
      return "rename";
    case FileOp::Replace:
      return "replace";
    case FileOp::Truncate:
      return "truncate";
    case FileOp::Lock:
      return "lock";
    case FileOp::Mode:
      return "mode";
    case FileOp::Owner:
      return "owner";
    case FileOp::Status:
      return "status";
    case FileOp::LookUp:
      return "look-up";
    case FileOp::Control:
      return "control";
    case FileOp::Access:
      return "access";
    case FileOp::Scan:
      return "scan";
    case FileOp::TerminalMode:
      return "terminal-mode";
    case FileOp::Signals:
      return "signals";
    case FileOp::Wait:
      return "wait";
    case FileOp::Clock:
      return "clock";
    case FileOp::CurrentFolder:
      return "current-folder";
    case FileOp::EnterFolder:
      return "enter-folder";
    case FileOp::ProcessLimit:
      return "process-limit";
  }
  // Reached only by a value that matches no enumerator, such as a cast integer.
  return "?";
}

// An empty hook turns injection off again.
void SetFaultHook(FaultHook hook) { Hook() = std::move(hook); }

int InjectedFault(FileCall& call) {
  const FaultHook& hook = Hook();
  // The hook gets the caller's own `call`, so a `count` it lowers is seen there after the return.
  return hook ? hook(call) : 0;
}

}  // namespace kelvane
