#include "platform/spin_margin.h"

#include <algorithm>
#include <functional>

namespace emuload::platform {

// Until a window of wake-ups has been seen, the margin is the most.
SpinMargin::SpinMargin() { seen_.fill(kMostNs); }

void SpinMargin::Observe(std::uint64_t late_ns) {
  seen_[next_] = late_ns;
  next_ = (next_ + 1) % kWindow;
  // The kRank latest of the window, latest first: one pass, no sort.
  std::array<std::uint64_t, kRank> latest{};
  for (const std::uint64_t seen : seen_) {
    if (seen > latest.back()) {
      latest.back() = seen;
      std::sort(latest.begin(), latest.end(), std::greater<>());
    }
  }
  margin_ns_ = std::clamp(latest.back() + kHeadroomNs, kLeastNs, kMostNs);
}

}  // namespace emuload::platform
