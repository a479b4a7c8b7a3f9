// The warning after a decrypt, told on Windows by file signatures, there being no libmagic.

#include "recover/random_data_hint.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_support.h"

namespace kelvane {
namespace {

TEST(RandomDataOnWindows, NoiseWarnsAndAKnownFormatDoesNot) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> noise = testing::PatternBytes(64 << 10);
  testing::WriteBytes("noise", noise);
  EXPECT_TRUE(LooksLikeRandomData("noise"));
  for (const std::string& signature : {std::string("PK\x03\x04"), std::string("\x1F\x8B"),
                                       std::string("%PDF"), std::string("7z\xBC\xAF\x27\x1C")}) {
    std::vector<std::uint8_t> known = noise;
    std::copy(signature.begin(), signature.end(), known.begin());
    testing::WriteBytes("known", known);
    EXPECT_FALSE(LooksLikeRandomData("known")) << signature;
  }
  testing::WriteBytes("text", std::vector<std::uint8_t>(64 << 10, 'a'));
  EXPECT_FALSE(LooksLikeRandomData("text"));
}

}  // namespace
}  // namespace kelvane
