#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace emuload::bench {

/// Where the load runs: in the benchmark's own session, so in its
/// autogroup, where the scheduler weighs it against the benchmark as one
/// (the worst case), or in a session of its own, as a build in another
/// terminal runs.
enum class LoadSession { Same, Other };

/// Every core busy at the normal priority while this lives, and never
/// longer than `most`: `stress-ng --cpu N --timeout` where it is installed
/// and runs, else N processes of its own that spin until an alarm.
class BackgroundLoad {
 public:
  BackgroundLoad(unsigned cores, LoadSession session, std::chrono::seconds most);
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
