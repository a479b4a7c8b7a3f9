#include "platform/secrets.h"

#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace kelvane {

void ForbidCoreDumps() noexcept {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  // Also keeps a core dump piped to a handler (core_pattern "|...") from being written, which
  // the limit does not, and bars ptrace and /proc/PID/mem to processes without CAP_SYS_PTRACE.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void WipeMemory(void* data, std::size_t size) noexcept { ::explicit_bzero(data, size); }

}  // namespace kelvane
