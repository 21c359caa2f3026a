// The link's cost per stored byte (SetData, SetAddress, WriteCycle) against a
// bare loop of the same 21 writes on the port interface, both on a port that
// discards what it is given.
#include <benchmark/benchmark.h>

#include "bare_store.h"
#include "discarding_port.h"
#include "fakes.h"
#include "link/link.h"

namespace {

using emuload::bench::DiscardingPort;

void BM_BareLoopOf21Writes(benchmark::State& state) {
  DiscardingPort port;
  // Hidden from the optimiser, so every call goes through the interface as the link's do.
  emuload::link::Port* through_interface = &port;
  benchmark::DoNotOptimize(through_interface);
  unsigned address = 8191;
  for (auto _ : state) {
    emuload::tools::BareStore(*through_interface, static_cast<std::uint8_t>(address), address);
    address = (address - 1) & 0x1FFF;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareLoopOf21Writes);

void BM_LinkStoreOneByte(benchmark::State& state) {
  // Verbose off and no slow mode: the fakes see no output and no wait.
  emuload::testing::FakePlatform platform;
  emuload::link::LinkFlags flags;
  flags.Verbose = false;
  DiscardingPort port;
  emuload::link::Link link(platform.Clock, platform.Services, flags, port);
  if (!link.OpenLink()) {
    state.SkipWithError("the link did not open");
    return;
  }
  link.ToggleMode();
  unsigned address = 8191;
  for (auto _ : state) {
    link.SetData(static_cast<std::uint8_t>(address));
    link.SetAddress(static_cast<std::uint16_t>(address));
    link.WriteCycle();
    address = (address - 1) & 0x1FFF;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinkStoreOneByte);

}  // namespace

BENCHMARK_MAIN();
