#include "platform/wait_notice.h"

#include "platform/signal_free_thread.h"

namespace emuload::platform {

WaitNotice::WaitNotice(Console& console, std::string line, std::chrono::milliseconds after) {
  notifier_ = StartSignalFreeThread([this, &console, line = std::move(line), after] {
    std::unique_lock lock(mutex_);
    if (!done_changed_.wait_for(lock, after, [this] { return done_; })) {
      console.WriteError(line);
    }
  });
}

WaitNotice::~WaitNotice() {
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  done_changed_.notify_all();
  notifier_.join();
}

}  // namespace emuload::platform
