#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace emuload::testing {

/// A fresh directory for one test, its owner's alone, removed with
/// everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    constexpr int kTries = 100;
    for (int i = 0; i < kTries && path_.empty(); ++i) {
      const std::filesystem::path path = parent / ("emuload-test-" + std::to_string(random() % kNameRange));
      std::error_code error;
      // Made here, not found: a name that is taken is tried again.
      if (std::filesystem::create_directory(path, error)) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        path_ = path.string();
      }
    }
    if (path_.empty()) {
      throw std::runtime_error("no fresh folder in " + parent.string());
    }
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
  static constexpr std::uint64_t kNameRange = 1000000000000;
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
