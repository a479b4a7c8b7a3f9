#include "platform/standard_streams.h"

namespace kelvane {

// Windows' ERROR_BROKEN_PIPE.
BrokenPipeError::BrokenPipeError()
    : IoError(109, "broken pipe: the program reading it has ended", StandardOutputName) {}

}  // namespace kelvane
