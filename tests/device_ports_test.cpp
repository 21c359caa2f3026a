#include "port/device_ports.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

TEST(DevicePorts, TheSimulatedBoardReportsProtocolViolationsAtTheEnd) {
  FakeClock clock;
  FakeConsole console;
  port::DevicePorts clean("sim", nullptr, clock);
  const Result<link::Port*> clean_port = clean.OpenPort();
  ASSERT_TRUE(clean_port);
  (*clean_port)->Write(link::PortRegister::Control, 0x05);
  EXPECT_EQ(clean.Finish(0, console), 0);
  EXPECT_TRUE(console.Err.empty()) << "a correct run prints nothing extra";

  port::DevicePorts broken("sim", nullptr, clock);
  const Result<link::Port*> port = broken.OpenPort();
  ASSERT_TRUE(port);
  (*port)->Write(link::PortRegister::Control, 0x03);
  (*port)->Write(link::PortRegister::Control, 0x15);
  EXPECT_EQ(broken.Finish(0, console), 0);
  ASSERT_EQ(console.Err.size(), 1U);
  EXPECT_EQ(console.Err[0],
            "emuload: simulated board: 2 writes broke the protocol (control values outside the eight: 1, control bits "
            "4-7 set: 1, stores in read mode: 0)");
}

TEST(DevicePorts, ABoardMemoryThatCannotBeSavedTurnsACompletedRunIntoCodeOne) {
  TempDir dir;
  FakeClock clock;
  FakeConsole console;
  const std::string setting = "sim:" + dir.Path("gone/board.bin");
  port::DevicePorts ports(setting.c_str(), nullptr, clock);
  ASSERT_TRUE(ports.OpenPort());
  EXPECT_EQ(ports.Finish(0, console), 1);
  ASSERT_EQ(console.Err.size(), 1U);
  EXPECT_TRUE(console.Err[0].starts_with("emuload: cannot save board memory to ")) << console.Err[0];
  FakeConsole quiet;
  port::DevicePorts again(setting.c_str(), nullptr, clock);
  ASSERT_TRUE(again.OpenPort());
  EXPECT_EQ(again.Finish(2, quiet), 2) << "a run that failed keeps its own code";
}

}  // namespace
}  // namespace emuload::testing
