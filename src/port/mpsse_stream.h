#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "link/port.h"

namespace emuload::port {

/// FTDI's MPSSE commands that the adapter uses (FTDI application note AN_108).
namespace mpsse {
inline constexpr std::uint8_t kSetLowByte = 0x80;   ///< value, direction of ADBUS0-7
inline constexpr std::uint8_t kReadLowByte = 0x81;  ///< answers the levels of ADBUS0-7
inline constexpr std::uint8_t kSetHighByte = 0x82;  ///< value, direction of ACBUS0-7
inline constexpr std::uint8_t kLoopbackOff = 0x85;
inline constexpr std::uint8_t kSetDivisor = 0x86;  ///< low, high: clock = base / ((1 + divisor) * 2)
inline constexpr std::uint8_t kSendImmediate = 0x87;
inline constexpr std::uint8_t kDivideBy5Off = 0x8A;  ///< a 60 MHz base clock
inline constexpr std::uint8_t kThreePhaseOff = 0x8D;
inline constexpr std::uint8_t kClockBits = 0x8E;   ///< n: n + 1 clocks (n 0-7), no data
inline constexpr std::uint8_t kClockBytes = 0x8F;  ///< low, high: (n + 1) * 8 clocks, no data
inline constexpr std::uint8_t kAdaptiveOff = 0x97;
inline constexpr std::uint8_t kBadCommand = 0xAA;  ///< no command: the chip answers 0xFA 0xAA
inline constexpr std::uint8_t kBadCommandReply = 0xFA;
}  // namespace mpsse

/// How the board's 12 lines sit on the adapter: D0-D7 on ACBUS0-7, the four
/// control lines on ADBUS4-7; ADBUS0 carries the chip's clock and is wired
/// to nothing, ADBUS1-3 are unused.
namespace ftdi_pins {
inline constexpr std::uint8_t kStrobe = 0x10;    ///< ADBUS4: nSTROBE, connector pin 1
inline constexpr std::uint8_t kAutoFd = 0x20;    ///< ADBUS5: nAUTOFD, pin 14
inline constexpr std::uint8_t kInit = 0x40;      ///< ADBUS6: nINIT, pin 16
inline constexpr std::uint8_t kSelectIn = 0x80;  ///< ADBUS7: nSELECTIN, pin 17
/// ADBUS4-7 and the clock on ADBUS0 drive; ADBUS1-3 stay inputs.
inline constexpr std::uint8_t kLowDirection = 0xF1;
/// ACBUS0-7 drive D0-D7.
inline constexpr std::uint8_t kHighDirection = 0xFF;
}  // namespace ftdi_pins

/// The adapter's clock for holds: 60 MHz divided to 1 MHz, one clock a microsecond.
inline constexpr std::uint16_t kHoldClockDivisor = 29;
inline constexpr std::uint64_t kHoldClockHz = 1'000'000;

/// The low byte that puts the connector's control lines at the levels
/// that control register value `control` gives on a PC's parallel port.
[[nodiscard]] std::uint8_t LowBytePins(std::uint8_t control);

/// A queue of MPSSE commands: port writes as pin settings, holds as clocks
/// that the chip counts itself, and read-backs that the chip answers only
/// once everything before them is done.
class MpsseStream {
 public:
  /// The set-up: 60 MHz base, no adaptive or three-phase clocking, no
  /// loopback, the hold clock at 1 MHz, and the lines at the levels of a
  /// parallel port in read mode with its strobes at rest and D0-D7 low.
  void Setup();
  /// The levels that one port write gives the connector's lines.
  void Write(link::PortRegister reg, std::uint8_t value);
  /// Holds the lines for `clocks` clocks of the hold clock.
  void Hold(std::uint64_t clocks);
  /// Asks for the levels of the low byte, sent at once: its answer comes
  /// once every command before it has been carried out.
  void ReadBack();
  /// A command that does not exist, sent at once: the chip answers 0xFA and
  /// the command, which proves that it speaks MPSSE.
  void Probe();

  [[nodiscard]] const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  void Clear() { bytes_.clear(); }
  /// The queue's bytes, leaving it empty.
  [[nodiscard]] std::vector<std::uint8_t> Take() { return std::exchange(bytes_, {}); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace emuload::port
