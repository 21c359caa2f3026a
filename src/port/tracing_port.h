#pragma once

#include <cstdint>

#include "link/port.h"
#include "platform/clock.h"
#include "port/vcd_trace.h"

namespace emuload::port {

/// A port that records every write in a trace after passing it on.
class TracingPort final : public link::Port {
 public:
  TracingPort(link::Port& inner, VcdTrace& trace, platform::Clock& clock);
  void Write(link::PortRegister reg, std::uint8_t value) override;

 private:
  link::Port& inner_;
  VcdTrace& trace_;
  platform::Clock& clock_;
  std::uint64_t start_ns_;
};

}  // namespace emuload::port
