/*
 * Asks the system for the working folder, doubling the buffer from 256 bytes while it is too small
 * and settling for "." on any other failure. Also moves into a file's parent folder, where a
 * failure is ignored.
 */
#include "platform/current_folder.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/posix/system_call.h"

namespace kelvane {

std::string CurrentFolder() {
  const std::string here = ".";
  std::vector<char> buffer(256);
  for (;;) {
    if (SystemCall(FileOp::CurrentFolder, here, -1, [&] {
          return ::getcwd(buffer.data(), buffer.size()) != nullptr ? 0 : -1;
        }) == 0) {
      return buffer.data();
    }
    if (errno != ERANGE) return here;
    buffer.resize(buffer.size() * 2);
  }
}

void EnterFolderOf(const std::string& file) {
  const std::string folder = std::filesystem::path(file).parent_path().string();
  (void)SystemCall(FileOp::EnterFolder, folder, -1, [&] { return ::chdir(folder.c_str()); });
}

}  // namespace kelvane
