#include "port/tracing_port.h"

#include <utility>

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

void TracingPort::Sync() {
  inner_.Sync();
  // The run waits for its lines here, outside every hold: the place to put
  // what the trace holds into its file.
  trace_.Flush();
}

void TracingPort::SyncThen(std::function<void()> reached) {
  // Into the file before the step, which may show what the trace holds (a
  // dot) at once.
  trace_.Flush();
  inner_.SyncThen(std::move(reached));
}

}  // namespace emuload::port
