// Files past 4 GiB, sparse so they cost no disk until written: sizes and positions must not
// wrap at 32 bits. Slow (tens of gigabytes of I/O); run with: ctest --test-dir build -L slow
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "burn/burner.h"
#include "cipher/cipher_runs.h"
#include "support/keystream_reference.h"
#include "support/test_support.h"

namespace kelvane {
namespace {

constexpr std::int64_t kSize = (std::int64_t{1} << 32) + 1000;  // 4 GiB and a bit
constexpr std::int64_t kMarks[] = {0, (std::int64_t{1} << 32) - 10, kSize - 16};

void MakeSparse(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, kSize), 0);
  for (const std::int64_t mark : kMarks) {
    const std::vector<std::uint8_t> bytes =
        testing::PatternBytes(16, static_cast<std::uint32_t>(mark));
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), mark), 16);
  }
  ::close(fd);
}

std::vector<std::uint8_t> ReadAt(const std::string& path, std::int64_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, bytes.data(), count, offset), static_cast<ssize_t>(count));
  ::close(fd);
  return bytes;
}

TEST(LargeFile, EncryptThenDecryptGivesItBack) {
  testing::TempDir dir;
  MakeSparse("plain");
  testing::RecordingWindow window;
  RunState state;
  CipherRuns runs(window, state);
  runs.Run({"plain", "sealed", "abcd", "abcd", Direction::Encrypt});
  runs.Run({"sealed", "opened", "abcd", "abcd", Direction::Decrypt});
  EXPECT_EQ(window.Messages(), (std::vector<std::string>{"info: File successfully Encrypted",
                                                         "info: File successfully decrypted"}));
  EXPECT_EQ(std::filesystem::file_size("sealed"), static_cast<std::uintmax_t>(kSize));
  EXPECT_EQ(std::filesystem::file_size("opened"), static_cast<std::uintmax_t>(kSize));
  for (const std::int64_t mark : kMarks) {
    EXPECT_EQ(ReadAt("opened", mark, 16), ReadAt("plain", mark, 16)) << mark;
  }
  // The keystream runs on past 4 GiB: the last bytes are not those of a restarted stream.
  EXPECT_NE(ReadAt("sealed", kSize - 16, 16),
            ReadAt("sealed", kSize - 16 - (std::int64_t{1} << 32), 16));
}

TEST(LargeFile, BurnOverwritesItWhole) {
  testing::TempDir dir;
  MakeSparse("victim");
  testing::RecordingWindow window;
  // 00:00:01.000 UTC: the burn's one round is the keystream of seed 1000.
  const testing::ScopedClock clock(TimeOfDay{0, 0, 1, 0});
  std::vector<std::uint8_t> tail;
  std::int64_t sizeAtDeletion = 0;
  testing::ScopedFaults faults([&](FileOp op, const std::string& path) {
    if (op == FileOp::Delete) {
      sizeAtDeletion = static_cast<std::int64_t>(std::filesystem::file_size(path));
      tail = ReadAt(path, sizeAtDeletion - 255, 255);
    }
    return 0;
  });
  BurnRuns(window).Run({"victim", "0"});
  EXPECT_EQ(window.Messages(), std::vector<std::string>{"info: File successfully burned."});
  EXPECT_EQ(sizeAtDeletion, (kSize + 254) / 255 * 255);
  EXPECT_EQ(tail, testing::ReferenceKeystream(1000, 255));
}

}  // namespace
}  // namespace kelvane
