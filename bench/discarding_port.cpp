#include "discarding_port.h"

#include <benchmark/benchmark.h>

namespace emuload::bench {

void DiscardingPort::Write(link::PortRegister reg, std::uint8_t value) {
  benchmark::DoNotOptimize(reg);
  benchmark::DoNotOptimize(value);
}

Result<link::Port*> DiscardingPort::OpenPort() { return static_cast<link::Port*>(this); }

}  // namespace emuload::bench
