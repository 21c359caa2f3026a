#include "port/mpsse_stream.h"

#include <algorithm>

#include "link/connector.h"

namespace emuload::port {
namespace {
/// The longest hold of one clock-bytes command: 65536 * 8 clocks.
constexpr std::uint64_t kMaxClockBytes = 65536;
constexpr unsigned kClocksPerByte = 8;
constexpr unsigned kByteShift = 8;
constexpr std::uint8_t kByteMask = 0xFF;
}  // namespace

std::uint8_t LowBytePins(std::uint8_t control) {
  const link::ControlLines lines = link::ConnectorLevels(control);
  return static_cast<std::uint8_t>((lines.nStrobe ? ftdi_pins::kStrobe : 0) | (lines.nAutoFd ? ftdi_pins::kAutoFd : 0) |
                                   (lines.nInit ? ftdi_pins::kInit : 0) | (lines.nSelectIn ? ftdi_pins::kSelectIn : 0));
}

void MpsseStream::Setup() {
  bytes_.insert(bytes_.end(), {mpsse::kDivideBy5Off, mpsse::kAdaptiveOff, mpsse::kThreePhaseOff, mpsse::kLoopbackOff,
                               mpsse::kSetDivisor, static_cast<std::uint8_t>(kHoldClockDivisor & kByteMask),
                               static_cast<std::uint8_t>(kHoldClockDivisor >> kByteShift)});
  bytes_.insert(bytes_.end(), {mpsse::kSetLowByte, LowBytePins(link::control::kReadRest), ftdi_pins::kLowDirection,
                               mpsse::kSetHighByte, 0x00, ftdi_pins::kHighDirection});
}

void MpsseStream::Write(link::PortRegister reg, std::uint8_t value) {
  if (reg == link::PortRegister::Data) {
    bytes_.insert(bytes_.end(), {mpsse::kSetHighByte, value, ftdi_pins::kHighDirection});
  } else {
    bytes_.insert(bytes_.end(), {mpsse::kSetLowByte, LowBytePins(value), ftdi_pins::kLowDirection});
  }
}

void MpsseStream::Hold(std::uint64_t clocks) {
  while (clocks >= kClocksPerByte) {
    const std::uint64_t count = std::min<std::uint64_t>(clocks / kClocksPerByte, kMaxClockBytes);
    const auto field = static_cast<std::uint16_t>(count - 1);
    bytes_.insert(bytes_.end(), {mpsse::kClockBytes, static_cast<std::uint8_t>(field & kByteMask),
                                 static_cast<std::uint8_t>(field >> kByteShift)});
    clocks -= count * kClocksPerByte;
  }
  if (clocks > 0) {
    bytes_.insert(bytes_.end(), {mpsse::kClockBits, static_cast<std::uint8_t>(clocks - 1)});
  }
}

void MpsseStream::ReadBack() { bytes_.insert(bytes_.end(), {mpsse::kReadLowByte, mpsse::kSendImmediate}); }

void MpsseStream::Probe() { bytes_.insert(bytes_.end(), {mpsse::kBadCommand, mpsse::kSendImmediate}); }

}  // namespace emuload::port
