#include "platform/breakable_wait.h"

#include <poll.h>
#include <pthread.h>

#include <array>
#include <cerrno>

namespace emuload::platform {
namespace {

/// The signals that raise a break: those of the command line (see
/// ProcessBreakSignal) and SIGUSR1, which the window sends the run's thread
/// after its Stop has raised the break.
constexpr std::array<int, 5> kBreakSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1};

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
