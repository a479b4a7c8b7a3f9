#include "platform/standard_streams.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/system_call.h"

namespace kelvane {

std::size_t ReadStandardInput(void* buffer, std::size_t count,
                              const std::atomic<std::uint8_t>* stop) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD moved = 0;
  if (!SystemCall(
          FileOp::Read, StandardInputName, input,
          [&](std::size_t allowed) {
            const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(allowed, 1u << 30));
            return ::ReadFile(input, buffer, asked, &moved, nullptr) != 0;
          },
          count)) {
    const DWORD error = ::GetLastError();
    // A pipe whose writer has closed it is at its end.
    if (error == ERROR_BROKEN_PIPE) return 0;
    if (stop != nullptr && stop->load() != 0) throw StoppedWhileWaiting();
    ThrowWindowsError(error, StandardInputName);
  }
  return moved;
}

void WriteStandardOutput(const void* buffer, std::size_t count,
                         const std::atomic<std::uint8_t>* stop) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const char* bytes = static_cast<const char*>(buffer);
  while (count > 0) {
    DWORD moved = 0;
    if (!SystemCall(
            FileOp::Write, StandardOutputName, output,
            [&](std::size_t allowed) {
              const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(allowed, 1u << 30));
              return ::WriteFile(output, bytes, asked, &moved, nullptr) != 0;
            },
            count)) {
      const DWORD error = ::GetLastError();
      // Windows says "the pipe is being closed", Wine "no process is on the other end".
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
          error == ERROR_PIPE_NOT_CONNECTED) {
        throw BrokenPipeError();
      }
      if (stop != nullptr && stop->load() != 0) throw StoppedWhileWaiting();
      ThrowWindowsError(error, StandardOutputName);
    }
    bytes += moved;
    count -= moved;
  }
}

}  // namespace kelvane
