#include "platform/breakable_wait.h"

#include <poll.h>
#include <pthread.h>

#include <cerrno>

#include "platform/process_break_signal.h"

namespace emuload::platform {
namespace {

constexpr long kNsPerSecond = 1'000'000'000;

timespec Remaining(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
  const long long ns = left.count() > 0 ? left.count() : 0;
  return {static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

}  // namespace

BreakableWait::BreakableWait(const BreakSignal& brk) : break_(brk) {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal_number : kBreakSignals) {
    sigaddset(&blocked, signal_number);
  }
  sigaddset(&blocked, kWakeSignal);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &outside_);
}

BreakableWait::~BreakableWait() { ::pthread_sigmask(SIG_SETMASK, &outside_, nullptr); }

WaitOutcome BreakableWait::Wait(int fd, std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    if (break_.Requested()) {
      return WaitOutcome::Break;
    }
    pollfd in{fd, POLLIN, 0};
    timespec left{};
    if (deadline) {
      left = Remaining(*deadline);
    }
    const int ready = ::ppoll(&in, 1, deadline ? &left : nullptr, &outside_);
    if (ready > 0) {
      return WaitOutcome::Ready;
    }
    if (ready == 0) {
      return WaitOutcome::TimedOut;
    }
    // EINTR: a signal came in; whether it raised a break is looked at first.
  }
}

}  // namespace emuload::platform
