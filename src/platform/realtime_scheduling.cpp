#include "platform/realtime_scheduling.h"

#include <sched.h>

namespace emuload::platform {
namespace {

/// The lowest real-time priority: above every normal thread, below every
/// real-time one that the system runs (interrupt threads, audio servers).
constexpr int kRealtimePriority = 1;

bool IsRealTime(int policy) { return policy == SCHED_FIFO || policy == SCHED_RR; }

}  // namespace

RealtimeScheduling::~RealtimeScheduling() {
  if (raised_) {
    (void)calls_.Set(before_);
  }
}

void RealtimeScheduling::Acquire() {
  if (depth_++ > 0 || refused_) {
    return;
  }
  const Result<SchedulingPolicy> current = calls_.Current();
  if (!current) {
    refused_ = true;
    return;
  }
  if (IsRealTime(current->Policy)) {
    real_time_ = true;
    return;
  }
  if (!calls_.Set({SCHED_FIFO, kRealtimePriority})) {
    refused_ = true;
    return;
  }
  before_ = *current;
  raised_ = true;
  real_time_ = true;
}

void RealtimeScheduling::Release() {
  if (depth_ == 0 || --depth_ > 0) {
    return;
  }
  if (raised_) {
    // Lowering one's own scheduling is always allowed.
    (void)calls_.Set(before_);
    raised_ = false;
  }
  real_time_ = false;
}

}  // namespace emuload::platform
