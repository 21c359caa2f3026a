#include <windows.h>

#include "platform/path_lookups.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_path_parts.h"

namespace emuload::platform {
namespace {

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || IsPathSeparator(folder.back()) || folder.back() == ':') {
    return folder + name;
  }
  return folder + "\\" + name;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WideOf(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// Windows' paths: either separator, a drive ("C:\", or "C:" for the drive's
// working directory) or a share first. Links are not followed: a build's
// folders on Windows are real ones.
std::vector<Lookup> LookupsOf(const std::string& path) {
  const std::size_t root = RootNameLength(path);
  std::string folder;
  std::size_t at = root;
  if (at < path.size() && IsPathSeparator(path[at])) {
    folder = path.substr(0, at + 1);
    ++at;
  } else {
    folder = root > 0 ? path.substr(0, root) : "";
  }
  std::vector<std::string> names;
  while (at <= path.size()) {
    std::size_t end = at;
    while (end < path.size() && !IsPathSeparator(path[end])) {
      ++end;
    }
    std::string name = path.substr(at, end - at);
    if (!name.empty() && name != ".") {
      names.push_back(std::move(name));
    }
    at = end + 1;
  }
  std::vector<Lookup> lookups;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    if (names[i] == "..") {
      folder = Join(folder, names[i]);
      continue;
    }
    const std::string shown = folder.empty() ? "." : (folder.back() == ':' ? folder + "." : folder);
    lookups.push_back({shown, names[i], last});
    const std::string reached = Join(folder, names[i]);
    if (last || !IsFolder(reached)) {
      break;
    }
    folder = reached;
  }
  return lookups;
}

}  // namespace emuload::platform
