#pragma once

#include "link/port.h"

namespace emuload::bench {

/// Takes each write and throws it away. Defined in its own file, so neither
/// the bare loop nor the link can have its calls inlined: both pay for a
/// real call through the interface, as with a device.
class DiscardingPort : public link::Port, public link::PortSource {
 public:
  void Write(link::PortRegister reg, std::uint8_t value) override;
  Result<link::Port*> OpenPort() override;
};

}  // namespace emuload::bench
