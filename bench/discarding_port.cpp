#include "discarding_port.h"

#include <benchmark/benchmark.h>

namespace emuload::bench {

void DiscardingPort::Write(link::PortRegister reg, std::uint8_t value) {
  benchmark::DoNotOptimize(reg);
  benchmark::DoNotOptimize(value);
}

link::Port& DiscardingPort::OpenPort() { return *this; }

}  // namespace emuload::bench
