#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace emuload::platform {

/// How long before a wait's deadline its sleep ends; the rest is spent
/// polling the clock, so a wake-up that comes late by less than the margin
/// costs nothing. A short margin spends little CPU, a long one lets fewer
/// wake-ups lengthen the wait: the margin follows the wake-ups seen, by the
/// rule of the scheduling that the wait runs with. It never makes a wait
/// short, only longer or shorter in CPU: the poll always runs on to the
/// deadline.
class SpinMargin {
 public:
  /// The latest wake-ups kept.
  static constexpr std::size_t kWindow = 64;
  /// A margin just above the `Rank` latest wake-up of the window.
  struct Rule {
    std::size_t Rank;
    std::uint64_t HeadroomNs;
  };
  /// Real-time wake-ups are prompt and alike: the two latest of a window
  /// may come late, which costs little, where covering them would cost
  /// about a percent of a core.
  static constexpr Rule kRealTime{3, 2'000};
  /// The normal scheduler's are not: on a quiet machine the rare late ones
  /// come tens of microseconds late, and letting two of each window
  /// through left about 0.03 % in a slow pass. All are covered.
  static constexpr Rule kNormal{1, 5'000};
  /// The least margin: the poll's own time to notice the deadline.
  static constexpr std::uint64_t kLeastNs = 5'000;
  /// The most: a wake-up later than that (a busy machine's scheduler, not
  /// the timer) is not worth a core spinning for it.
  static constexpr std::uint64_t kMostNs = 80'000;

  SpinMargin();

  /// The margin for the next sleep, by `rule`.
  [[nodiscard]] std::uint64_t Ns(const Rule& rule) const;
  /// One sleep's wake-up came `late_ns` after the time it was asked for.
  void Observe(std::uint64_t late_ns);

 private:
  /// The deepest rank that a rule looks at.
  static constexpr std::size_t kDeepestRank = std::max(kRealTime.Rank, kNormal.Rank);

  std::array<std::uint64_t, kWindow> seen_{};
  std::size_t next_ = 0;
  /// The latest wake-ups of the window, latest first.
  std::array<std::uint64_t, kDeepestRank> latest_{};
};

}  // namespace emuload::platform
