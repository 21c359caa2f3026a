#include "platform/spin_margin.h"

#include <algorithm>
#include <functional>

namespace emuload::platform {

// Until a window of wake-ups has been seen, the margin is the most.
SpinMargin::SpinMargin() {
  seen_.fill(kMostNs);
  latest_.fill(kMostNs);
}

std::uint64_t SpinMargin::Ns(const Rule& rule) const {
  return std::clamp(latest_[rule.Rank - 1] + rule.HeadroomNs, kLeastNs, kMostNs);
}

void SpinMargin::Observe(std::uint64_t late_ns) {
  seen_[next_] = late_ns;
  next_ = (next_ + 1) % kWindow;
  // The latest of the window, latest first: one pass, no sort of the window.
  latest_.fill(0);
  for (const std::uint64_t seen : seen_) {
    if (seen > latest_.back()) {
      latest_.back() = seen;
      std::sort(latest_.begin(), latest_.end(), std::greater<>());
    }
  }
}

}  // namespace emuload::platform
