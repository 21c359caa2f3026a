#include <cstddef>

#include "platform/paths.h"
#include "platform/windows/windows_path_parts.h"

namespace emuload::platform {
namespace {

/// Where the last name of `path` starts.
std::size_t LastNameStart(const std::string& path) {
  const std::size_t root = RootNameLength(path);
  std::size_t start = path.size();
  while (start > root && !IsPathSeparator(path[start - 1])) {
    --start;
  }
  return start;
}

}  // namespace

std::size_t RootNameLength(const std::string& path) {
  constexpr std::size_t kDriveLength = 2;
  if (path.size() >= kDriveLength && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return kDriveLength;
  }
  if (path.size() > 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && !IsPathSeparator(path[2])) {
    std::size_t at = 2;
    for (int part = 0; part < 2 && at < path.size(); ++part) {
      while (at < path.size() && !IsPathSeparator(path[at])) {
        ++at;
      }
      if (part == 0 && at < path.size()) {
        ++at;
      }
    }
    return at;
  }
  return 0;
}

// "C:\dir\file" -> "C:\dir", "C:\file" -> "C:\", "C:file" -> "C:", "\file"
// -> "\", "file" -> ".", with either separator kept as it was written.
std::string DirectoryOf(const std::string& path) {
  const std::size_t root = RootNameLength(path);
  const std::size_t start = LastNameStart(path);
  if (start == root) {
    return root == 0 ? std::string(".") : path.substr(0, root);
  }
  // The separator before the name: the root's own when it is the first.
  if (start - 1 == root) {
    return path.substr(0, start);
  }
  return path.substr(0, start - 1);
}

std::string NameOf(const std::string& path) { return path.substr(LastNameStart(path)); }

}  // namespace emuload::platform
