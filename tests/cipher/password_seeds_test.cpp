/*
 * Checks how a password becomes seeds: the decimal codes of each three characters are joined into
 * one number, a shorter last group still gives a seed of its own, and an empty password or one of
 * ten characters gives none.
 */
#include "cipher/password_seeds.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

using Seeds = std::vector<std::int32_t>;

TEST(PasswordSeeds, OneSeedPerGroupOfThreeForLengthsZeroToTen) {
  const Seeds expected[] = {
      {},
      {97},
      {9798},
      {979899},
      {979899, 100},
      {979899, 100101},
      {979899, 100101102},
      {979899, 100101102, 103},
      {979899, 100101102, 103104},
      {979899, 100101102, 103104105},
      {},  // more than nine characters
  };
  const std::string letters = "abcdefghij";
  for (std::size_t length = 0; length <= 10; ++length) {
    EXPECT_EQ(PasswordSeeds(letters.substr(0, length)), expected[length]) << length;
  }
}

TEST(PasswordSeeds, UsesTheUnsignedCodesOfCharactersAbove127) {
  EXPECT_EQ(PasswordSeeds("\xE9\x80\xFF"), (Seeds{233128255}));  // é € ÿ
  EXPECT_EQ(PasswordSeeds("\xFF\xFF\xFF"), (Seeds{255255255}));
  // Codes are not padded to three digits: 1, 2 and 3 give 123, not 1002003.
  EXPECT_EQ(PasswordSeeds("\x01\x02\x03"), (Seeds{123}));
  // Nothing separates the codes, so different groups can share a seed.
  EXPECT_EQ(PasswordSeeds("\x0C\x01"), PasswordSeeds("\x01\x02\x01"));
}

}  // namespace
}  // namespace kelvane
