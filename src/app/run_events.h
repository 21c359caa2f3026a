#pragma once

#include <cstdint>
#include <string_view>

#include "link/link.h"

namespace emuload::app {

/// One step of the line test, as the board holds it while the key is awaited.
struct LineTestStep {
  unsigned Number = 0;       ///< from 1 to `kLineTestSteps`
  bool AddressLine = false;  ///< an address line (A0-A15); otherwise a data line (D0-D7)
  unsigned Line = 0;         ///< the line's number: 2 for A2 or D2
  link::BoardLatches Latched;
  std::uint8_t DataLines = 0;        ///< the connector's data lines (the last data register write)
  std::uint8_t ControlRegister = 0;  ///< the control register, whose lines the connector shows
};

/// Steps of the line test: 16 address lines, then 8 data lines.
inline constexpr unsigned kAddressLines = 16;
inline constexpr unsigned kDataLines = 8;
inline constexpr unsigned kLineTestSteps = kAddressLines + kDataLines;
/// Progress dots of a programming pass.
inline constexpr unsigned kDotsPerPass = 33;

/// What happens in a run, told as typed calls to whoever shows it (the
/// window), beside the console text, which stays exactly as it is. Every
/// call comes on the run's own thread. Each does nothing unless overridden.
class RunEvents {
 public:
  virtual ~RunEvents() = default;
  /// A programming pass begins: the image is read (`bytes_read` as the
  /// console reports it), the stores follow.
  virtual void PassStarted(unsigned bytes_read) { (void)bytes_read; }
  /// Dot `dot` of `dots` is shown: the stores from the top down to board
  /// address `lowest` have reached the board.
  virtual void DotStored(unsigned dot, unsigned dots, unsigned lowest) {
    (void)dot;
    (void)dots;
    (void)lowest;
  }
  /// The run was halted before the pass for `reason`, the board is back in read mode.
  virtual void Halted(std::string_view reason) { (void)reason; }
  /// The line test has latched `step` and waits for a key.
  virtual void LineTestStepped(const LineTestStep& step) { (void)step; }
  /// The run (one of a watch's runs) has ended with `exit_code`, everything released.
  virtual void RunEnded(int exit_code) { (void)exit_code; }
};

/// Events that nobody listens to.
[[nodiscard]] RunEvents& NoEvents();

}  // namespace emuload::app
