#pragma once

#include <cstdint>
#include <functional>

#include "base/result.h"
#include "link/link_flags.h"
#include "link/port.h"
#include "link/protocol.h"
#include "platform/clock.h"
#include "platform/line_sink.h"
#include "platform/timed_pass.h"

namespace emuload::link {

/// What the board's three latches hold, as the link last loaded them.
struct BoardLatches {
  std::uint8_t Address = 0;  ///< address lines A0-A7
  std::uint8_t State = 0;    ///< A8-A12 and the write-cycle bits
  std::uint8_t Data = 0;     ///< data lines D0-D7
};

/// The link to the emulator board: three latches loaded through the data
/// lines by strobe pulses, a mode line and the write cycle that stores one
/// byte. Every control write goes through `ControlShadow`. It needs only a
/// clock for the slow waits and a line sink for its messages.
class Link {
 public:
  Link(platform::Clock& clock, platform::LineSink& lines, const LinkFlags& flags, PortSource& ports);

  /// Opens the port, writes read mode with the strobes at rest and loads the
  /// state latch with 0x60. Gives the port's failure when it cannot be opened.
  Status OpenLink();
  /// When the line of a mode switch is printed.
  enum class ModeLine : std::uint8_t {
    Waited,       ///< the switch waits until it has reached the lines
    WhenReached,  ///< goes on at once; the line comes when the switch has
                  ///< reached the lines (a mark line), by the next `Sync`
  };
  /// Flips the mode line and prints the new mode.
  void ToggleMode(ModeLine when = ModeLine::Waited);
  /// Loads the data latch; prints the data diagnostic when `Verbose`.
  void SetData(std::uint8_t value);
  /// Loads the address latch with bits 0-7 and the state latch with bits
  /// 8-12; prints the address and state diagnostics when `Verbose`.
  void SetAddress(std::uint16_t address);
  /// Loads the state latch with `StateShadow`.
  void LatchState();
  /// Raises bit 7, pulses bit 6 low, drops bit 7: the board stores the data
  /// latch's byte at the latched address.
  void WriteCycle();
  /// Returns once every write so far has reached the board's lines, for
  /// the messages that say something is done.
  void Sync();
  /// Runs `reached` once every write so far has reached the board's lines,
  /// while the writes after it go on: for marks of progress that stand for
  /// what has reached the board. Every one has run when `Sync` returns.
  void SyncThen(std::function<void()> reached);
  /// Holds the lines as they are for `ms` milliseconds, on the port's own
  /// clock where it has one, so the hold lasts that long on the wire.
  void Wait(std::uint16_t ms);
  /// In slow mode, a timed pass of the hold clock for as long as the result
  /// lives, so the clock gets ready for the holds once (real-time scheduling
  /// where the system grants it) rather than at every hold; else nothing.
  [[nodiscard]] platform::TimedPass TimeSlowPass();
  /// Whether the slow pass under way runs without the priority its hold
  /// clock asks for (`Clock::TimedPassMayStretch`); never outside slow mode.
  [[nodiscard]] bool SlowPassMayStretch() const;

  /// The latches as the last strobe pulses left them, for a view of the board.
  [[nodiscard]] const BoardLatches& Latched() const { return latched_; }
  /// The value last written to the data register.
  [[nodiscard]] std::uint8_t DataLines() const { return data_lines_; }
  /// What the port leaves the board in once the run lets it go, in the
  /// port's words; a link that was never opened leaves it as it was.
  [[nodiscard]] LinesAtEnd AtEnd() const { return port_ != nullptr ? port_->AtEnd() : LinesAtEnd{}; }

  /// The value last written to the control register.
  std::uint8_t ControlShadow = control::kReadRest;
  /// The value last loaded into (or about to be loaded into) the state latch.
  std::uint8_t StateShadow = 0x00;

 private:
  /// Data lines first, then an exclusive-or pulse of the strobe `mask`.
  void StrobePulse(std::uint8_t value, std::uint8_t mask);
  void WriteControl();

  platform::Clock& clock_;
  /// The clock of the holds inside strobe pulses and mode switches: the
  /// port's own when it has one.
  platform::Clock* hold_clock_ = &clock_;
  platform::LineSink& lines_;
  const LinkFlags& flags_;
  PortSource& ports_;
  Port* port_ = nullptr;
  BoardLatches latched_;
  std::uint8_t data_lines_ = 0;
};

}  // namespace emuload::link
