#pragma once

#include <cstdint>

namespace emuload::platform {

/// Time as the program sees it. An interface so it can be mocked out for
/// tests, which then never sleep.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Nanoseconds on a clock that never goes back.
  virtual std::uint64_t NowNs() = 0;
  /// Pauses for at least `ms` milliseconds.
  virtual void WaitMs(std::uint16_t ms) = 0;
};

/// Nanoseconds on CLOCK_MONOTONIC, for code that reads the clock without
/// waiting on it (tools and benchmarks).
[[nodiscard]] std::uint64_t MonotonicNowNs();

/// CLOCK_MONOTONIC. Waits sleep to an absolute deadline a little short of
/// the goal and spin on the clock for the rest, so a 1 ms wait lasts 1 ms and
/// not 1 ms plus the kernel's timer slack.
class MonotonicClock final : public Clock {
 public:
  MonotonicClock();
  std::uint64_t NowNs() override;
  void WaitMs(std::uint16_t ms) override;
};

}  // namespace emuload::platform
