// The system's errors as the Windows codes of the same cause.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix/system_call.h"

namespace kelvane {
namespace {

TEST(IoError, ErrnoMapsToTheWindowsCodeOfTheSameCause) {
  const struct {
    int error;
    int code;
  } cases[] = {
      {ENOTDIR, 3}, {EMFILE, 4},  {ENFILE, 4},         {EACCES, 5},   {EPERM, 5},
      {EROFS, 5},   {EISDIR, 5},  {ETXTBSY, 5},        {ENOSPC, 112}, {EDQUOT, 112},
      {EIO, 1117},  {EFBIG, 223}, {ENAMETOOLONG, 206},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindowsCodeFor(c.error, "file"), c.code) << "errno " << c.error;
  }
}

}  // namespace
}  // namespace kelvane
