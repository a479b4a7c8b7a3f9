// The parts of the file layer that every system shares.
#include <vector>

#include "platform/file.h"

namespace kelvane {

std::size_t File::ReadFully(void* buffer, std::size_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t filled = 0;
  while (filled < count) {
    const std::size_t n = Read(bytes + filled, count - filled);
    // Zero means the end of the file; a merely short read goes round again for the rest.
    if (n == 0) break;
    filled += n;
  }
  return filled;
}

bool CopyContents(File& from, File& to, CopyBy how, const std::atomic<std::uint8_t>* stop) {
  if (how == CopyBy::Kernel) {
    // A stopped copy returns false here too; only an empty result falls through to the loop.
    if (const std::optional<bool> copied = SystemCopy(from, to, stop)) return *copied;
  }
  std::vector<char> buffer(std::size_t{1} << 20);
  for (std::size_t sliced = 0;; sliced += buffer.size()) {
    // Counts whole buffers, even after short reads: with 1 MiB buffers, `stop` is looked at before
    // the first read and every 64 rounds after.
    if (stop != nullptr && sliced % CopySlice == 0 && *stop != 0) return false;
    const std::size_t n = from.Read(buffer.data(), buffer.size());
    if (n == 0) return true;
    to.Write(buffer.data(), n);
  }
}

bool NamesNoFile(const std::string& name) { return name.empty() || name == "." || name == ".."; }

}  // namespace kelvane
