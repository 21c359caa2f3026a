#pragma once

#include <cstdint>

#include "link/protocol.h"

namespace emuload::link {

/// Levels (true = high) of the four control lines on the 25-pin connector.
struct ControlLines {
  bool nStrobe;    ///< pin 1, the board's mode line: high = programming mode
  bool nAutoFd;    ///< pin 14, data strobe
  bool nInit;      ///< pin 16, address strobe
  bool nSelectIn;  ///< pin 17, state strobe
};

/// The connector levels that a control register value drives: the port
/// inverts bits 0, 1 and 3 and passes bit 2 as it is.
[[nodiscard]] constexpr ControlLines ConnectorLevels(std::uint8_t control_register) {
  const auto pins = static_cast<std::uint8_t>(control_register ^ control::kInvertedBits);
  return ControlLines{(pins & control::kModeLine) != 0, (pins & control::kDataStrobe) != 0,
                      (pins & control::kAddressStrobe) != 0, (pins & control::kStateStrobe) != 0};
}

}  // namespace emuload::link
