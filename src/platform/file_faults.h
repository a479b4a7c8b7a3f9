#pragma once

#include <functional>
#include <string>

namespace kelvane {

// Every file operation asks this seam first, so tests can make any one of them fail the way the
// system would (a refused delete, a failed close...) where no real file system can be made to.
enum class FileOp { Open, Create, Read, Write, Size, Position, Sync, Close, Copy, Delete };

const char* FileOpName(FileOp op);

// Returns the errno to fail `op` on `path` with, or 0 to let it run.
using FaultHook = std::function<int(FileOp op, const std::string& path)>;

void SetFaultHook(FaultHook hook);
int InjectedFault(FileOp op, const std::string& path);

}  // namespace kelvane
