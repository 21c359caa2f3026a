#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/wait_notice.h"

namespace emuload::platform {

/// The notice of `WaitNotice` for a run of short waits that are usually
/// instant (the reads of one file): between `Begin` and `End`, a wait that
/// lasts longer than `after` says so once on standard error. One helper
/// thread serves every wait, so a wait costs two locked steps and no thread.
/// The helper blocks every signal, so a Ctrl-C still reaches the waiting
/// thread and ends its wait.
class StallNotice {
 public:
  StallNotice(Console& console, std::string line, std::chrono::milliseconds after = WaitNotice::kDefaultDelay);
  StallNotice(const StallNotice&) = delete;
  StallNotice& operator=(const StallNotice&) = delete;
  ~StallNotice();

  /// A wait begins.
  void Begin();
  /// The wait that `Begin` began has ended: no notice for it after this.
  void End();

 private:
  /// The helper's loop: for each wait, the notice once it has lasted `after`.
  void Watch(Console& console, const std::string& line, std::chrono::milliseconds after);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  /// Counts the waits, so a new wait that follows at once is told apart.
  std::uint64_t wait_number_ = 0;
  bool stopping_ = false;
  std::thread helper_;
};

/// While it lives, one wait of a `StallNotice`.
class StallWait {
 public:
  explicit StallWait(StallNotice& notice) : notice_(notice) { notice_.Begin(); }
  StallWait(const StallWait&) = delete;
  StallWait& operator=(const StallWait&) = delete;
  ~StallWait() { notice_.End(); }

 private:
  StallNotice& notice_;
};

}  // namespace emuload::platform
