#include "platform/realtime_scheduling.h"

#include <sched.h>

namespace emuload::platform {
namespace {

/// The lowest real-time priority: above every normal thread, below every
/// real-time one that the system runs (interrupt threads, audio servers).
constexpr int kRealtimePriority = 1;

bool IsRealTime(int policy) { return policy == SCHED_FIFO || policy == SCHED_RR; }

}  // namespace

RealtimeScheduling::~RealtimeScheduling() { GiveBack(); }

void RealtimeScheduling::Acquire() {
  if (depth_++ > 0) {
    return;
  }
  if (!refused_) {
    AskRealTime();
  }
  if (!real_time_ && !slice_refused_) {
    AskShortSlice();
  }
}

void RealtimeScheduling::AskRealTime() {
  const Result<SchedulingPolicy> current = calls_.Current();
  if (!current) {
    // What cannot be read is not changed either.
    refused_ = true;
    slice_refused_ = true;
    return;
  }
  if (IsRealTime(current->Policy)) {
    real_time_ = true;
    return;
  }
  if (!calls_.Set({SCHED_FIFO, kRealtimePriority})) {
    refused_ = true;
    slice_refused_ = current->Policy != SCHED_OTHER;
    return;
  }
  before_ = *current;
  raised_ = true;
  real_time_ = true;
}

void RealtimeScheduling::AskShortSlice() {
  slice_refused_ = true;
  if (!calls_.SetSlice(kShortSliceNs)) {
    return;
  }
  // A kernel without such slices takes the call and goes on as before, and
  // another may give a slice of its own length: only the slice read back
  // tells that this one was given. Anything else is given back at once.
  if (const Result<std::uint64_t> given = calls_.Slice(); given && *given == kShortSliceNs) {
    sliced_ = true;
    slice_refused_ = false;
    return;
  }
  (void)calls_.SetSlice(0);
}

void RealtimeScheduling::GiveBack() {
  // Lowering one's own scheduling is always allowed.
  if (raised_) {
    (void)calls_.Set(before_);
    raised_ = false;
  }
  if (sliced_) {
    (void)calls_.SetSlice(0);
    sliced_ = false;
  }
}

void RealtimeScheduling::Release() {
  if (depth_ == 0 || --depth_ > 0) {
    return;
  }
  GiveBack();
  real_time_ = false;
}

}  // namespace emuload::platform
