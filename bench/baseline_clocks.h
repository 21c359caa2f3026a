#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace emuload::bench {

/// The wait a program gets from a plain relative sleep of 1 ms with the
/// kernel's default timer slack (restored when the clock is made).
class PlainSleepClock final : public platform::Clock {
 public:
  /// `default_slack_ns` is the thread's timer slack before anything changed it.
  explicit PlainSleepClock(unsigned long default_slack_ns);
  std::uint64_t NowNs() override;
  void WaitMs(std::uint16_t ms) override;
};

/// The wait that polls the clock for the whole time: as short as a wait
/// can be, at a whole core's cost.
class BusyWaitClock final : public platform::Clock {
 public:
  std::uint64_t NowNs() override;
  void WaitMs(std::uint16_t ms) override;
};

}  // namespace emuload::bench
