#include "platform/stall_notice.h"

#include <pthread.h>

#include <csignal>

namespace emuload::platform {

StallNotice::StallNotice(Console& console, std::string line, std::chrono::milliseconds after) {
  // The helper inherits the signal mask in force when it starts.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  helper_ = std::thread([this, &console, line = std::move(line), after] { Watch(console, line, after); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

StallNotice::~StallNotice() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  helper_.join();
}

void StallNotice::Begin() {
  {
    const std::lock_guard lock(mutex_);
    waiting_ = true;
    ++wait_number_;
  }
  changed_.notify_all();
}

void StallNotice::End() {
  {
    const std::lock_guard lock(mutex_);
    waiting_ = false;
  }
  changed_.notify_all();
}

void StallNotice::Watch(Console& console, const std::string& line, std::chrono::milliseconds after) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || waiting_; });
    if (stopping_) {
      return;
    }
    const std::uint64_t wait = wait_number_;
    const auto over = [this, wait] { return stopping_ || !waiting_ || wait_number_ != wait; };
    if (!changed_.wait_for(lock, after, over)) {
      console.WriteError(line);
      changed_.wait(lock, over);
    }
  }
}

}  // namespace emuload::platform
