#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace emuload::port {

/// The byte line to an Arduino: a serial port in raw mode, or a fake in the
/// tests. Waits are counted on the line's own clock.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  /// Sends every byte; a failure when the line is gone.
  virtual Status Send(std::span<const std::uint8_t> bytes) = 0;
  /// Appends what has come to `into`, waiting up to `timeout_ns` for the
  /// first byte; nothing on a timeout; a failure when the line is gone.
  virtual Status Receive(std::vector<std::uint8_t>& into, std::uint64_t timeout_ns) = 0;
  /// Drops what was sent but has not yet left the machine.
  virtual void DropUnsent() {}
  /// The line's clock, in nanoseconds.
  virtual std::uint64_t NowNs() = 0;
};

}  // namespace emuload::port
