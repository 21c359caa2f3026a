#pragma once

#include <cstdint>

#include "link/port.h"
#include "platform/clock.h"
#include "port/vcd_trace.h"

namespace emuload::port {

/// A port that records every write in a trace after passing it on. The
/// times come from the device's own hold clock where it has one (the
/// adapter's time on the wire), else from the program's clock. Each `Sync`
/// puts the trace so far into its file.
class TracingPort final : public link::Port {
 public:
  TracingPort(link::Port& inner, VcdTrace& trace, platform::Clock& clock);
  void Write(link::PortRegister reg, std::uint8_t value) override;
  void Sync() override;
  void SyncThen(std::function<void()> reached) override;
  platform::Clock* HoldClock() override { return inner_.HoldClock(); }
  [[nodiscard]] link::LinesAtEnd AtEnd() const override { return inner_.AtEnd(); }

 private:
  link::Port& inner_;
  VcdTrace& trace_;
  platform::Clock& clock_;
  std::uint64_t start_ns_;
};

}  // namespace emuload::port
