#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace emuload::platform {

/// How long before a wait's deadline its sleep ends; the rest is spent
/// polling the clock, so a wake-up that comes late by less than the margin
/// costs nothing. A short margin spends little CPU, a long one lets fewer
/// wake-ups lengthen the wait: the margin follows the wake-ups seen, just
/// above all of the latest ones (the latest of the last 64). A margin that
/// let a few of each window through (the third latest) spent less but
/// left a quiet machine's rare late wake-ups in the pass: about 0.03 % of
/// a slow pass without real-time scheduling.
/// It never makes a wait short, only longer or shorter in CPU: the poll
/// always runs on to the deadline.
class SpinMargin {
 public:
  /// The latest wake-ups kept.
  static constexpr std::size_t kWindow = 64;
  /// How many of the latest wake-ups in the window may come later than
  /// the margin, less one.
  static constexpr std::size_t kRank = 1;
  /// Added to the wake-up of that rank.
  static constexpr std::uint64_t kHeadroomNs = 5'000;
  /// The least margin: the poll's own time to notice the deadline.
  static constexpr std::uint64_t kLeastNs = 5'000;
  /// The most: a wake-up later than that (a busy machine's scheduler, not
  /// the timer) is not worth a core spinning for it.
  static constexpr std::uint64_t kMostNs = 80'000;

  SpinMargin();

  /// The margin for the next sleep.
  [[nodiscard]] std::uint64_t Ns() const { return margin_ns_; }
  /// One sleep's wake-up came `late_ns` after the time it was asked for.
  void Observe(std::uint64_t late_ns);

 private:
  std::array<std::uint64_t, kWindow> seen_{};
  std::size_t next_ = 0;
  std::uint64_t margin_ns_ = kMostNs;
};

}  // namespace emuload::platform
