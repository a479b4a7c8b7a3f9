/*
 * Pins how a path is cut to its last name and how a name is put back behind a folder, with the
 * path style passed in, so both systems' rules are tested on either one. Under the POSIX style
 * only the slash separates; under the Windows style both slashes do, and a drive letter with its
 * colon is cut off too.
 */
#include "text/path_name.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

constexpr PathStyle kPosix = PathStyle::Posix;
constexpr PathStyle kWindows = PathStyle::Windows;

// Trailing separators are dropped before the cut, so "/x/sub//a.txt//" gives "a.txt". A path of
// separators alone keeps one, "///" giving "/", while a bare "C:" leaves an empty name.
TEST(BaseName, CutsAtTheSystemsSeparatorsAndAfterADrive) {
  const struct {
    const char* path;
    PathStyle style;
    const char* base;
  } cases[] = {
      {"a.txt", kPosix, "a.txt"},
      {"sub/a.txt", kPosix, "a.txt"},
      {"/x/sub//a.txt//", kPosix, "a.txt"},
      {"sub\\a.txt", kPosix, "sub\\a.txt"},  // one name there
      {"C:a", kPosix, "C:a"},
      {"///", kPosix, "/"},
      {"", kPosix, ""},
      {"sub\\a.txt", kWindows, "a.txt"},
      {"sub/a.txt", kWindows, "a.txt"},
      {"C:\\Users\\me\\a.txt", kWindows, "a.txt"},
      {"C:/Users/me\\sub/a.txt", kWindows, "a.txt"},
      {"C:a.txt", kWindows, "a.txt"},
      {"c:sub\\a.txt\\", kWindows, "a.txt"},
      {"\\\\server\\share\\a.txt", kWindows, "a.txt"},
      {"C:\\", kWindows, "\\"},
      {"C:", kWindows, ""},
      {"1:a", kWindows, "1:a"},  // no drive
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BaseName(c.path, c.style), c.base)
        << c.path << (c.style == kWindows ? " (Windows)" : " (POSIX)");
  }
}

// A folder that already ends in a separator gets no second one. Otherwise, on Windows, the
// folder's own separator wins, then that of typedAlongside, then the backslash: "out" beside
// "in/a" gives "out/a", but "C:\out" beside it gives "C:\out\a".
TEST(JoinPath, JoinsWithTheSeparatorTheUserTyped) {
  const struct {
    const char* directory;
    const char* typedAlongside;
    PathStyle style;
    const char* joined;
  } cases[] = {
      {"out", "", kPosix, "out/a"},
      {"out/", "", kPosix, "out/a"},
      {"out\\", "in\\a", kPosix, "out\\/a"},  // a name, not a separator, there
      {"out", "", kWindows, "out\\a"},
      {"out", "in/a", kWindows, "out/a"},  // the input's, where the folder shows none
      {"out", "in\\a", kWindows, "out\\a"},
      {"data/full", "in\\a", kWindows, "data/full/a"},  // the folder's own first
      {"C:\\out", "in/a", kWindows, "C:\\out\\a"},
      {"out\\", "", kWindows, "out\\a"},
      {"out/", "", kWindows, "out/a"},
      {"C:", "", kWindows, "C:a"},  // the drive's current folder
      {".", "sub\\a", kWindows, ".\\a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinPath(c.directory, "a", c.style, c.typedAlongside), c.joined)
        << c.directory << " " << c.typedAlongside;
  }
}

}  // namespace
}  // namespace kelvane
