#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace emuload::testing {

/// A fresh directory for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "emuload-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] std::string Path(const std::string& name) const { return path_ + "/" + name; }
  [[nodiscard]] std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

/// A path of `length` bytes to `name` in `dir`, every name on the way short
/// ("./" repeated), for limits on whole paths.
inline std::string LongPathIn(const TempDir& dir, std::size_t length, const std::string& name = "board.bin") {
  std::string path = dir.Path("");
  if ((length - path.size() - name.size()) % 2 != 0) {
    path += '/';
  }
  while (path.size() + name.size() < length) {
    path += "./";
  }
  return path + name;
}

}  // namespace emuload::testing
