#pragma once

#include <array>
#include <cstdint>

#include "link/port.h"
#include "link/protocol.h"

namespace emuload::tools {

/// The 21 writes that store one byte in programming mode, as a plain
/// sequence of calls on the port interface with nothing of the link around
/// them: the yardstick that the link's own cost is measured against.
inline void BareStore(link::Port& port, std::uint8_t value, unsigned address) {
  using link::PortRegister;
  namespace control = link::control;
  namespace state = link::state;
  const auto low = static_cast<std::uint8_t>(address);
  const auto at_rest = static_cast<std::uint8_t>(state::kAtRest | ((address >> 8) & state::kAddressHigh));
  const auto enabled = static_cast<std::uint8_t>(at_rest | state::kWriteEnable);
  const std::array<std::uint8_t, 4> cycle = {enabled, static_cast<std::uint8_t>(enabled & ~state::kWritePulse), enabled,
                                             at_rest};
  port.Write(PortRegister::Data, value);
  port.Write(PortRegister::Control, control::kProgramData);
  port.Write(PortRegister::Control, control::kProgramRest);
  port.Write(PortRegister::Data, low);
  port.Write(PortRegister::Control, control::kProgramAddress);
  port.Write(PortRegister::Control, control::kProgramRest);
  port.Write(PortRegister::Data, at_rest);
  port.Write(PortRegister::Control, control::kProgramState);
  port.Write(PortRegister::Control, control::kProgramRest);
  for (const std::uint8_t step : cycle) {
    port.Write(PortRegister::Data, step);
    port.Write(PortRegister::Control, control::kProgramState);
    port.Write(PortRegister::Control, control::kProgramRest);
  }
}

/// Port writes in one `BareStore`.
inline constexpr unsigned long kWritesPerStore = 21;

}  // namespace emuload::tools
