#include "port/tracing_port.h"

namespace emuload::port {

TracingPort::TracingPort(link::Port& inner, VcdTrace& trace, platform::Clock& clock)
    : inner_(inner),
      trace_(trace),
      clock_(inner.HoldClock() != nullptr ? *inner.HoldClock() : clock),
      start_ns_(clock_.NowNs()) {}

void TracingPort::Write(link::PortRegister reg, std::uint8_t value) {
  inner_.Write(reg, value);
  trace_.Record(reg, value, clock_.NowNs() - start_ns_);
}

}  // namespace emuload::port
