// The warning after a decrypt where libmagic tells the known types.

#include "recover/random_data_hint.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/keystream_reference.h"
#include "support/sample_files.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ConsoleRandomDataHintTest, OnlyUntypedDataNearEightBitsLooksRandom) {
  testing::TempDir dir;
  // Every fourth byte noise: about 3 bits per byte, and no type libmagic knows either.
  Bytes sparse = testing::PatternBytes(64 << 10);
  for (std::size_t i = 0; i < sparse.size(); ++i) {
    if (i % 4 != 0) sparse[i] = 0;
  }
  Bytes noiseThenText = testing::PatternBytes(64 << 10);
  const Bytes text = testing::TextBytes(64 << 10);
  noiseThenText.insert(noiseThenText.end(), text.begin(), text.end());
  const struct {
    const char* name;
    Bytes bytes;
    bool random;
  } cases[] = {
      {"noise", testing::PatternBytes(1 << 20), true},
      {"keystream", testing::ReferenceKeystream(979899, 4096), true},
      {"noise-then-text", noiseThenText, true},  // only the start is looked at
      {"noise-1k", testing::PatternBytes(1024), true},
      {"noise-under-1k", testing::PatternBytes(1023), false},  // too short to tell
      {"text", testing::TextBytes(64 << 10), false},
      {"sparse", sparse, false},
      // As evenly spread as noise, but a format libmagic knows.
      {"archive.zip", testing::StoredZip("noise", testing::PatternBytes(8192)), false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) {
    testing::WriteBytes(c.name, c.bytes);
    EXPECT_EQ(LooksLikeRandomData(c.name), c.random) << c.name;
  }
  EXPECT_FALSE(LooksLikeRandomData("missing"));
  // Not read at all: a FIFO would wait for a writer.
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  EXPECT_FALSE(LooksLikeRandomData("fifo"));
}

}  // namespace
}  // namespace kelvane
