#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/port.h"

namespace emuload::port {

/// The link's 12 signals on GPIO lines, in the order of the request: the
/// kernel drives and frees a request's lines one by one in its order, so
/// the mode line comes first (the board is in read mode before a strobe
/// moves), then D0-D7, then the strobes.
enum class GpioSignal : std::uint8_t {
  Mode,  ///< nSTROBE, connector pin 1
  D0,
  D1,
  D2,
  D3,
  D4,
  D5,
  D6,
  D7,
  DataStrobe,     ///< nAUTOFD, pin 14
  AddressStrobe,  ///< nINIT, pin 16
  StateStrobe,    ///< nSELECTIN, pin 17
};
inline constexpr std::size_t kGpioSignals = 12;

/// The most lines that one chip's request may hold.
inline constexpr std::size_t kGpioMaxLines = 64;

/// One line offset per signal, in `GpioSignal` order.
using GpioOffsets = std::array<unsigned, kGpioSignals>;

/// The default wiring, by line offset (on a Raspberry Pi, the BCM GPIO
/// number): the mode line on GPIO17, D0-D7 on GPIO20-27, the strobes on
/// GPIO4-6, clear of the pins that I2C, the UART, SPI0 and the HAT's
/// identification take.
inline constexpr GpioOffsets kDefaultGpioWiring = {17, 20, 21, 22, 23, 24, 25, 26, 27, 4, 5, 6};

/// The signal's name as the port value and the messages write it: "D0",
/// "nSTROBE".
[[nodiscard]] const char* GpioSignalName(GpioSignal signal);

/// The signal that `word` names in a port value, by its name or an alias
/// ("STB", "AFD", "INIT", "SLIN"), in any letter case.
[[nodiscard]] std::optional<GpioSignal> FindGpioSignal(std::string_view word);

/// Every signal's name, for the messages: "nSTROBE, D0, ..., nSELECTIN".
[[nodiscard]] std::string GpioSignalList();

/// Whether the signal rests high: the three strobes do, the mode line (low
/// in read mode) and the data lines rest low.
[[nodiscard]] bool GpioRestsHigh(GpioSignal signal);

/// The request's line bits (bit i = `GpioSignal` i) that a port write
/// drives, and their levels.
struct GpioLineBits {
  std::uint64_t Bits = 0;
  std::uint64_t Mask = 0;
};
[[nodiscard]] GpioLineBits GpioBitsOf(link::PortRegister reg, std::uint8_t value);

}  // namespace emuload::port
