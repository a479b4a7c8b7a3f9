#include "platform/current_folder.h"

#include <filesystem>
#include <system_error>

namespace kelvane {
namespace {

// Paths are UTF-8 here; a plain std::string would be read in the ANSI code page on Windows.
std::filesystem::path PathOf(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

std::string CurrentFolder() {
  std::error_code unknown;
  const std::u8string here = std::filesystem::current_path(unknown).u8string();
  return unknown ? std::string(".") : std::string(here.begin(), here.end());
}

void EnterFolderOf(const std::string& file) {
  std::error_code gone;
  std::filesystem::current_path(PathOf(file).parent_path(), gone);
}

}  // namespace kelvane
