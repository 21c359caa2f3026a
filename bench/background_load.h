#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace emuload::bench {

/// Every core busy at the normal priority while this lives: `stress-ng
/// --cpu N` where it is installed and runs, else N processes of its own
/// that spin.
class BackgroundLoad {
 public:
  explicit BackgroundLoad(unsigned cores);
  BackgroundLoad(const BackgroundLoad&) = delete;
  BackgroundLoad& operator=(const BackgroundLoad&) = delete;
  ~BackgroundLoad();
  /// What makes the load, for the report.
  [[nodiscard]] const std::string& What() const { return what_; }

 private:
  std::vector<pid_t> children_;
  std::string what_;
};

}  // namespace emuload::bench
