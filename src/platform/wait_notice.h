#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/console.h"

namespace emuload::platform {

/// Says once on standard error what the program waits for, when a wait
/// that is usually instant (a claim or a lock that another program may
/// hold) lasts longer than `after`; a wait that ends sooner prints nothing.
/// Lives for the length of the wait. The notice comes from a helper thread
/// that blocks every signal, so a Ctrl-C still reaches the waiting thread
/// and ends its wait.
class WaitNotice {
 public:
  static constexpr std::chrono::milliseconds kDefaultDelay{1000};

  WaitNotice(Console& console, std::string line, std::chrono::milliseconds after = kDefaultDelay);
  WaitNotice(const WaitNotice&) = delete;
  WaitNotice& operator=(const WaitNotice&) = delete;
  /// Ends the wait: no notice after this.
  ~WaitNotice();

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread notifier_;
};

}  // namespace emuload::platform
