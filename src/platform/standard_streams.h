#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/io_error.h"

namespace kelvane {

// How messages name standard input and output where a run would name its file.
inline constexpr const char* StandardInputName = "standard input";
inline constexpr const char* StandardOutputName = "standard output";

// A wait for standard input or output given up because the run was asked to stop.
class StoppedWhileWaiting : public std::runtime_error {
 public:
  StoppedWhileWaiting()
      : std::runtime_error("stopped while waiting for standard input or output") {}
};

// Standard output's reader has gone (a broken pipe): what is left cannot be written.
class BrokenPipeError : public IoError {
 public:
  BrokenPipeError();
};

// Up to `count` bytes of standard input; 0 only at its end. A wait for them is given up with
// StoppedWhileWaiting once `stop` is set (by a caught signal). Errors are IoError naming
// StandardInputName.
std::size_t ReadStandardInput(void* buffer, std::size_t count,
                              const std::atomic<std::uint8_t>* stop);

// All `count` bytes to standard output, waiting as ReadStandardInput does. A reader that has gone
// is a BrokenPipeError, never a signal that ends the program unnoticed.
void WriteStandardOutput(const void* buffer, std::size_t count,
                         const std::atomic<std::uint8_t>* stop);

}  // namespace kelvane
