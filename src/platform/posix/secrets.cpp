#include "platform/secrets.h"

#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "platform/posix/system_call.h"

namespace kelvane {

void ForbidCoreDumps() noexcept {
  // A system that refuses either still runs the program: there is nobody to tell yet.
  const rlimit none{0, 0};
  (void)SystemCall(FileOp::ProcessLimit, "core file size", -1,
                   [&] { return ::setrlimit(RLIMIT_CORE, &none); });
  // Also keeps a core dump piped to a handler (core_pattern "|...") from being written, which
  // the limit does not, and bars ptrace and /proc/PID/mem to processes without CAP_SYS_PTRACE.
  (void)SystemCall(FileOp::ProcessLimit, "dumpable", -1,
                   [&] { return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); });
}

void WipeMemory(void* data, std::size_t size) noexcept { ::explicit_bzero(data, size); }

}  // namespace kelvane
