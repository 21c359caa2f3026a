#include <gtest/gtest.h>

#include "fakes.h"
#include "port/tracing_port.h"
#include "port/vcd_trace.h"
#include "temp_dir.h"
#include "vcd_reader.h"

namespace emuload::testing {
namespace {

TEST(Trace, RecordsEveryWriteAtConnectorLevelsAndReadsBack) {
  TempDir dir;
  const std::string path = dir.Path("t.vcd");
  FakeClock clock;
  clock.Now = 5000;
  RecordingPort inner;
  port::VcdTrace trace;
  ASSERT_TRUE(trace.Open(path));
  port::TracingPort port(inner, trace, clock);
  const std::vector<PortWrite> writes = {Control(0x05), Data(0x60), Control(0x0D), Control(0x05),
                                         Data(0x00),    Data(0x00), Control(0x04), Data(0xFF)};
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (i == 3) {
      clock.Now += 1'000'000;  // the clock moves only once
    }
    port.Write(writes[i].Reg, writes[i].Value);
  }
  ASSERT_TRUE(trace.Close());
  EXPECT_EQ(inner.Writes, writes) << "every write is passed on";

  std::string timescale;
  const auto traced = ReadTrace(path, &timescale);
  EXPECT_EQ(timescale, " 1 ns $end");
  ASSERT_EQ(traced.size(), writes.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(traced[i].IsData, writes[i].Reg == link::PortRegister::Data) << i;
    EXPECT_EQ(traced[i].Value, writes[i].Value) << i;
    if (i > 0) {
      EXPECT_GT(traced[i].TimeNs, traced[i - 1].TimeNs) << "times increase strictly";
    }
  }
  EXPECT_EQ(traced[0].TimeNs, 0U) << "time counts from the opening";
  EXPECT_EQ(traced[3].TimeNs, 1'000'000U);
}

TEST(Trace, ConnectorLevelsUndoThePortsInversions) {
  // Read mode at rest: mode line low, all strobes high.
  const auto rest = link::ConnectorLevels(0x05);
  EXPECT_FALSE(rest.nStrobe);
  EXPECT_TRUE(rest.nAutoFd && rest.nInit && rest.nSelectIn);
  // Programming mode with the address strobe active: INIT low, not inverted.
  const auto address = link::ConnectorLevels(0x00);
  EXPECT_TRUE(address.nStrobe);
  EXPECT_FALSE(address.nInit);
  EXPECT_TRUE(address.nAutoFd && address.nSelectIn);
  const auto data = link::ConnectorLevels(0x06);
  EXPECT_FALSE(data.nAutoFd);
  const auto state = link::ConnectorLevels(0x0C);
  EXPECT_FALSE(state.nSelectIn);
}

TEST(Trace, ATraceThatOutgrowsItsRoomKeepsEveryWriteInOrder) {
  TempDir dir;
  const std::string path = dir.Path("t.vcd");
  port::VcdTrace trace(3);
  ASSERT_TRUE(trace.Open(path));
  std::vector<PortWrite> writes;
  for (unsigned i = 0; i < 10; ++i) {
    writes.push_back(i % 2 == 0 ? Data(static_cast<std::uint8_t>(i * 25)) : Control(static_cast<std::uint8_t>(i)));
    trace.Record(writes.back().Reg, writes.back().Value, std::uint64_t{1000} * i);
  }
  ASSERT_TRUE(trace.Close());
  const auto traced = ReadTrace(path);
  ASSERT_EQ(traced.size(), writes.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(traced[i].IsData, writes[i].Reg == link::PortRegister::Data) << i;
    EXPECT_EQ(traced[i].Value, writes[i].Value) << i;
    EXPECT_EQ(traced[i].TimeNs, std::uint64_t{1000} * i) << i;
  }
}

TEST(Trace, AFileThatCannotBeMadeIsReported) {
  port::VcdTrace trace;
  EXPECT_FALSE(trace.Open("/nonexistent-dir/t.vcd"));
}

}  // namespace
}  // namespace emuload::testing
