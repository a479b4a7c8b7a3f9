#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace kelvane {

class File;
class TRandomSource;

// The block of random bytes that overwrites a file: 255 bytes, not 256, so a file overwritten
// with it ends at a multiple of 255.
using JunkBlockType = std::array<std::uint8_t, 255>;

// The size a file of `size` bytes has once overwritten with the block: the smallest multiple of
// 255 not below it.
constexpr std::uint64_t OverwrittenSize(std::uint64_t size) {
  return size / 255 * 255 + (size % 255 == 0 ? 0 : 255);
}

void FillJunkBlock(JunkBlockType& block, TRandomSource& source);

// Writes `block` again and again from the file's start while the position is below the file's
// size: the file ends at the smallest multiple of 255 not below its size. Many copies of the
// block go out in each system call; `written` hears of each.
void OverwriteWithBlock(File& file, const JunkBlockType& block,
                        const std::function<void(std::uint64_t bytes)>& written = {});

}  // namespace kelvane
