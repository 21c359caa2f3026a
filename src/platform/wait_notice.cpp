#include "platform/wait_notice.h"

#include <pthread.h>

#include <csignal>

namespace emuload::platform {

WaitNotice::WaitNotice(Console& console, std::string line, std::chrono::milliseconds after) {
  // The helper inherits the signal mask in force when it starts.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  notifier_ = std::thread([this, &console, line = std::move(line), after] {
    std::unique_lock lock(mutex_);
    if (!done_changed_.wait_for(lock, after, [this] { return done_; })) {
      console.WriteError(line);
    }
  });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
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
