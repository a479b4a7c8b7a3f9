#include "text/path_name.h"

namespace kelvane {
namespace {

std::string_view Separators(PathStyle style) { return style == PathStyle::Windows ? "\\/" : "/"; }

// The length of a drive that opens the path ("C:"), which no separator follows of necessity.
std::size_t DriveLength(std::string_view path, PathStyle style) {
  const bool drive = style == PathStyle::Windows && path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive ? 2 : 0;
}

// The separator last used in `path`, if any.
char TypedSeparator(std::string_view path, PathStyle style) {
  const std::size_t last = path.find_last_of(Separators(style));
  return last == std::string_view::npos ? '\0' : path[last];
}

}  // namespace

std::string BaseName(std::string_view path, PathStyle style) {
  path.remove_prefix(DriveLength(path, style));
  const std::string_view separators = Separators(style);
  const std::size_t end = path.find_last_not_of(separators);
  if (end == std::string_view::npos) return std::string(path.substr(0, 1));
  const std::size_t separator = path.find_last_of(separators, end);
  const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  return std::string(path.substr(start, end + 1 - start));
}

std::string JoinPath(std::string_view directory, std::string_view name, PathStyle style,
                     std::string_view typedAlongside) {
  std::string joined(directory);
  const bool driveAlone = !directory.empty() && DriveLength(directory, style) == directory.size();
  if (!directory.empty() && !driveAlone &&
      Separators(style).find(directory.back()) == std::string_view::npos) {
    char separator = TypedSeparator(directory, style);
    if (separator == '\0') separator = TypedSeparator(typedAlongside, style);
    if (separator == '\0') separator = style == PathStyle::Windows ? '\\' : '/';
    joined += separator;
  }
  return joined += name;
}

}  // namespace kelvane
