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
  /// The start and the end of a timed pass: a run of waits whose sum
  /// matters as much as each one (a slow pass), which a clock may get ready
  /// for once rather than at every wait. Calls nest, and every begin has its
  /// end (`TimedPass` pairs them); a clock that needs nothing ignores them.
  virtual void BeginTimedPass() {}
  virtual void EndTimedPass() {}
  /// Whether the waits of the present timed pass run without the priority
  /// that the clock asks for them, so that a busy machine may stretch them.
  [[nodiscard]] virtual bool TimedPassMayStretch() const { return false; }
};

/// Nanoseconds on CLOCK_MONOTONIC, for code that reads the clock without
/// waiting on it (tools and benchmarks).
[[nodiscard]] std::uint64_t MonotonicNowNs();

}  // namespace emuload::platform
