// The link's cost per stored byte (SetData, SetAddress, WriteCycle) against a
// bare loop of the same 21 writes on the port interface, both on a port that
// discards what it is given.
#include <benchmark/benchmark.h>

#include <vector>

#include "discarding_port.h"
#include "link/link.h"
#include "platform/services.h"

namespace {

using emuload::bench::DiscardingPort;
using emuload::link::PortRegister;

class NullConsole final : public emuload::platform::Console {
 public:
  void Write(std::string_view) override {}
  void WriteError(std::string_view) override {}
};
class NullClock final : public emuload::platform::Clock {
 public:
  std::uint64_t NowNs() override { return 0; }
  void WaitMs(std::uint16_t) override {}
};
class NullSpeaker final : public emuload::platform::Speaker {
 public:
  void ToneOn(std::uint16_t) override {}
  void ToneOff() override {}
};
class NullKeyboard final : public emuload::platform::Keyboard {
 public:
  emuload::platform::KeyResult WaitKey() override { return emuload::platform::KeyResult::Key; }
  void Restore() override {}
};
class NullFiles final : public emuload::platform::BlockFiles {
 public:
  int Open(const std::string&) override { return 0; }
  emuload::platform::ReadResult Read(std::span<std::uint8_t>) override { return {}; }
};
class NoBreak final : public emuload::platform::BreakSignal {
 public:
  bool Requested() const override { return false; }
  void Request() override {}
};

/// The 21 writes of one stored byte, as a plain sequence of interface calls.
void BareStore(emuload::link::Port& port, std::uint8_t value, unsigned address) {
  const auto low = static_cast<std::uint8_t>(address);
  const auto high = static_cast<std::uint8_t>(0x60 | ((address >> 8) & 0x1F));
  const std::uint8_t cycle[4] = {static_cast<std::uint8_t>(high | 0x80),
                                 static_cast<std::uint8_t>((high | 0x80) & 0xBF),
                                 static_cast<std::uint8_t>(high | 0x80), high};
  port.Write(PortRegister::Data, value);
  port.Write(PortRegister::Control, 0x06);
  port.Write(PortRegister::Control, 0x04);
  port.Write(PortRegister::Data, low);
  port.Write(PortRegister::Control, 0x00);
  port.Write(PortRegister::Control, 0x04);
  port.Write(PortRegister::Data, high);
  port.Write(PortRegister::Control, 0x0C);
  port.Write(PortRegister::Control, 0x04);
  for (const std::uint8_t state : cycle) {
    port.Write(PortRegister::Data, state);
    port.Write(PortRegister::Control, 0x0C);
    port.Write(PortRegister::Control, 0x04);
  }
}

void BM_BareLoopOf21Writes(benchmark::State& state) {
  DiscardingPort port;
  // Hidden from the optimiser, so every call goes through the interface as the link's do.
  emuload::link::Port* through_interface = &port;
  benchmark::DoNotOptimize(through_interface);
  unsigned address = 8191;
  for (auto _ : state) {
    BareStore(*through_interface, static_cast<std::uint8_t>(address), address);
    address = (address - 1) & 0x1FFF;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareLoopOf21Writes);

void BM_LinkStoreOneByte(benchmark::State& state) {
  NullConsole console;
  NullClock clock;
  NullSpeaker speaker;
  NullKeyboard keyboard;
  NullFiles files;
  NoBreak no_break;
  emuload::platform::Services services({console, clock, speaker, keyboard, files, no_break}, {});
  emuload::link::RunFlags flags;
  flags.Verbose = false;
  DiscardingPort port;
  emuload::link::Link link(services, flags, port);
  link.OpenLink();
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
