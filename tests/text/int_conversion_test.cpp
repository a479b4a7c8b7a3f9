/*
 * Runs StrToInt over a table of texts it must convert and a table it must refuse with a
 * ConvertError. Leading spaces, one sign and any zeros pass in decimal, while $ starts hexadecimal
 * and takes no sign. Hexadecimal digits fill the 32 bits directly, so $FFFFFFFF is -1, though
 * decimal 2147483648 is refused as one too large.
 */
#include "text/int_conversion.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

TEST(StrToInt, AcceptedForms) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"0", 0},
      {"50", 50},
      {"   50", 50},
      {"+7", 7},
      {"-7", -7},
      {"  -2147483648", -2147483647 - 1},
      {"2147483647", 2147483647},
      {"000000000000012", 12},
      {"$ff", 255},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"  $0000000001", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToInt(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(StrToInt, RefusedFormsNameTheWholeText) {
  const char* cases[] = {
      "",      "   ",        "+",           "-",
      "50 ",   "\t50",       "5 0",         "1.5",
      "1,000", "2147483648", "-2147483649", "$",
      "-$1",   "+$1",        "$100000000",  "$G",
      "0x10",  "$ 1",        "abc",         "99999999999999999999",
  };
  for (const char* text : cases) {
    try {
      StrToInt(text);
      // Reached only when StrToInt returns; without it a wrongly accepted text would pass
      // unnoticed.
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const ConvertError& error) {
      EXPECT_EQ(error.what(), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
  // Found by fuzzing: a NUL is no space and no digit.
  EXPECT_THROW(StrToInt(std::string("\0"
                                    "6",
                                    2)),
               ConvertError);
}

}  // namespace
}  // namespace kelvane
