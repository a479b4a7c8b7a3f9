#include "text/default_error_text.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

// The window's default error box and the console word an uncaught error alike.
TEST(DefaultErrorText, AddsAFullStopAfterACharacterThatSortsAfterIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"File not found", "File not found."},
      {"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
      {"Done.", "Done."},
      {"Why?", "Why?."},    // '?' sorts after '.'
      {"path/", "path/."},  // so does '/', just after it
      {"Stop!", "Stop!"},   // '!', '-' and ')' sort before it
      {"a-", "a-"},
      {"(x)", "(x)"},
      {"I/O error 5", "I/O error 5."},
      {"I/O error 112", "I/O error 112."},
      {"caf\xC3\xA9", "caf\xC3\xA9."},  // bytes of UTF-8 compare as unsigned
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultErrorText(c.message), c.shown) << c.message;
}

}  // namespace
}  // namespace kelvane
