#include "platform/standard_streams.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_call.h"

namespace kelvane {
namespace {

// Waits until `fd` is ready for `events`. The signals that ask a run to stop are held back
// while `stop` is read and let in only inside the wait, so one that comes in between still ends
// it; a plain read or write would be taken up again after the signal and wait on.
void WaitUntilReady(int fd, short events, const std::atomic<std::uint8_t>* stop) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, signal);
  sigset_t during;
  // Where they cannot be held back, the wait is a plain one: a stop then waits for the stream.
  const bool held = SystemCall(FileOp::Signals, {}, fd, [&] {
                      return ::pthread_sigmask(SIG_BLOCK, &stopSignals, &during);
                    }) == 0;
  bool stopped = false;
  for (;;) {
    if (stop != nullptr && stop->load() != 0) {
      stopped = true;
      break;
    }
    pollfd ready{fd, events, 0};
    // Errors and a closed end show as ready: the read or write that follows tells them.
    const int waited = SystemCallOnce(FileOp::Wait, {}, fd, [&] {
      return ::ppoll(&ready, 1, nullptr, held ? &during : nullptr);
    });
    if (waited >= 0 || errno != EINTR) break;
  }
  if (held) {
    (void)SystemCall(FileOp::Signals, {}, fd,
                     [&] { return ::pthread_sigmask(SIG_SETMASK, &during, nullptr); });
  }
  if (stopped) throw StoppedWhileWaiting();
}

}  // namespace

std::size_t ReadStandardInput(void* buffer, std::size_t count,
                              const std::atomic<std::uint8_t>* stop) {
  for (;;) {
    WaitUntilReady(STDIN_FILENO, POLLIN, stop);
    const ssize_t n = SystemCall(
        FileOp::Read, StandardInputName, STDIN_FILENO,
        [&](std::size_t allowed) { return ::read(STDIN_FILENO, buffer, allowed); }, count);
    // Another program may have set the input not to block; the wait is then taken up again.
    if (n < 0 && errno == EAGAIN) continue;
    if (n < 0) ThrowIoError(errno, StandardInputName);
    return static_cast<std::size_t>(n);
  }
}

void WriteStandardOutput(const void* buffer, std::size_t count,
                         const std::atomic<std::uint8_t>* stop) {
  // A reader that has gone is told as an error with its message, not by SIGPIPE ending the
  // program without a word.
  // Asked again by the next write until the system has taken it.
  static std::atomic<bool> brokenPipeIsAnError{false};
  if (!brokenPipeIsAnError) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    brokenPipeIsAnError = SystemCall(FileOp::Signals, {}, STDOUT_FILENO,
                                     [&] { return ::sigaction(SIGPIPE, &ignore, nullptr); }) == 0;
  }
  const char* bytes = static_cast<const char*>(buffer);
  while (count > 0) {
    WaitUntilReady(STDOUT_FILENO, POLLOUT, stop);
    const ssize_t n = SystemCall(
        FileOp::Write, StandardOutputName, STDOUT_FILENO,
        [&](std::size_t allowed) { return ::write(STDOUT_FILENO, bytes, allowed); }, count);
    if (n < 0 && errno == EAGAIN) continue;
    if (n < 0 && errno == EPIPE) throw BrokenPipeError();
    if (n < 0) ThrowIoError(errno, StandardOutputName);
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

}  // namespace kelvane
