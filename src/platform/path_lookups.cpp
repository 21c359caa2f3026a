#include "platform/path_lookups.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>

namespace emuload::platform {
namespace {

/// As the kernel's limit on symlinks followed in one path.
constexpr int kMaxLinks = 40;

/// The names of `path`, without empty ones and ".".
std::deque<std::string> NamesOf(const std::string& path) {
  std::deque<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") {
      names.push_back(std::move(name));
    }
    start = end + 1;
  }
  return names;
}

/// `name` in `folder`, where an empty folder is the working directory.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return name;
  }
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ReadLink(const std::string& path) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  target.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return target;
}

}  // namespace

std::vector<Lookup> LookupsOf(const std::string& path) {
  std::vector<Lookup> lookups;
  std::deque<std::string> names = NamesOf(path);
  std::string folder = path.starts_with('/') ? "/" : "";
  int links = 0;
  while (!names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    if (name == "..") {
      folder = Join(folder, name);
      continue;
    }
    const std::string reached = Join(folder, name);
    lookups.push_back({folder.empty() ? "." : folder, name, names.empty()});
    struct stat info {};
    if (::lstat(reached.c_str(), &info) != 0) {
      break;
    }
    if (S_ISLNK(info.st_mode)) {
      lookups.back().IsFile = false;
      const std::string target = ReadLink(reached);
      if (++links > kMaxLinks || target.empty()) {
        break;
      }
      std::deque<std::string> onward = NamesOf(target);
      names.insert(names.begin(), onward.begin(), onward.end());
      if (target.starts_with('/')) {
        folder.assign(1, '/');  // not = "/": GCC 12's -Wrestrict misreads that at -O2
      }
      continue;
    }
    if (names.empty()) {
      break;
    }
    if (!S_ISDIR(info.st_mode)) {
      break;
    }
    folder = reached;
  }
  return lookups;
}

}  // namespace emuload::platform
