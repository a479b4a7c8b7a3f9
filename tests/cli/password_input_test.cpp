#include "cli/password_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/io_error.h"

namespace kelvane::cli {
namespace {

// A password that cannot be read is told in the system's own words where it has them (errno),
// and by the Windows code's message where it has none: never a C library text for a Windows code.
TEST(UnreadablePassword, SaysWhyInTheSystemsWordsOrByTheCodesMessage) {
  EXPECT_EQ(UnreadablePassword(IoError(1117, EIO, "-")),
            std::string("cannot read the password: ") + std::strerror(EIO));
  EXPECT_EQ(UnreadablePassword(IoError(1117, 0, "CONIN$")),
            "cannot read the password: I/O error 1117");
  EXPECT_EQ(UnreadablePassword(IoError(5, 0, "CONIN$")),
            "cannot read the password: File access denied");
}

}  // namespace
}  // namespace kelvane::cli
