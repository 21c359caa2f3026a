#include "link/link.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace emuload::testing {
namespace {

/// A link over a recording port, already opened and switched to programming mode.
class LinkTest : public ::testing::Test {
 protected:
  LinkTest() : port(&platform.Clock), link(platform.Clock, platform.Services, flags, port) { flags.Verbose = false; }

  void OpenInProgrammingMode() {
    ASSERT_TRUE(link.OpenLink());
    link.ToggleMode();
    port.Writes.clear();
    platform.Console.Out.clear();
  }

  FakePlatform platform;
  link::LinkFlags flags;
  RecordingPort port;
  link::Link link;
};

TEST_F(LinkTest, OpeningWritesReadModeAndLatchesTheRestingState) {
  EXPECT_EQ(link.ControlShadow, 0x05);
  EXPECT_EQ(link.StateShadow, 0x00);
  EXPECT_EQ(port.Opens, 0) << "the port is opened by OpenLink, not before";
  ASSERT_TRUE(link.OpenLink());
  EXPECT_EQ(port.Opens, 1);
  const std::vector<PortWrite> expected = {Control(0x05), Data(0x60), Control(0x0D), Control(0x05)};
  EXPECT_EQ(port.Writes, expected);
  EXPECT_EQ(link.StateShadow, 0x60);
  EXPECT_EQ(platform.Console.Out, "");
}

TEST_F(LinkTest, TheFirstStoreOfAPassIsTheTwentyOneWritesOfTheWorkedExample) {
  OpenInProgrammingMode();
  link.SetData(0x3C);
  link.SetAddress(0x1FFF);
  link.WriteCycle();
  const std::vector<PortWrite> expected = {
      Data(0x3C), Control(0x06), Control(0x04),  // SetData
      Data(0xFF), Control(0x00), Control(0x04),  // SetAddress, low byte
      Data(0x7F), Control(0x0C), Control(0x04),  // its LatchState
      Data(0xFF), Control(0x0C), Control(0x04),  // WriteCycle step 1
      Data(0xBF), Control(0x0C), Control(0x04),  // step 2
      Data(0xFF), Control(0x0C), Control(0x04),  // step 3
      Data(0x7F), Control(0x0C), Control(0x04),  // step 4
  };
  EXPECT_EQ(port.Writes, expected);
  EXPECT_EQ(platform.Console.Out, "") << "nothing is printed while Verbose is false";
  EXPECT_TRUE(platform.Clock.Waits.empty());
}

TEST_F(LinkTest, ToggleModeFlipsTheModeLineAndPrintsTheNewMode) {
  ASSERT_TRUE(link.OpenLink());
  port.Writes.clear();
  link.ToggleMode();
  link.ToggleMode();
  const std::vector<PortWrite> expected = {Control(0x04), Control(0x05)};
  EXPECT_EQ(port.Writes, expected) << "only the control register is written";
  EXPECT_EQ(platform.Console.Out, "set prg. mode\r\nset read mode\r\n");
}

TEST_F(LinkTest, SetDataInReadModeStrobesWithTheReadModeValues) {
  ASSERT_TRUE(link.OpenLink());
  port.Writes.clear();
  link.SetData(0);
  const std::vector<PortWrite> expected = {Data(0x00), Control(0x07), Control(0x05)};
  EXPECT_EQ(port.Writes, expected);
}

TEST_F(LinkTest, AddressBitsAboveTwelveReachNoLatchButAreShown) {
  OpenInProgrammingMode();
  flags.Verbose = true;
  link.SetAddress(0x2000);
  const std::vector<PortWrite> expected = {Data(0x00), Control(0x00), Control(0x04),
                                           Data(0x60), Control(0x0C), Control(0x04)};
  EXPECT_EQ(port.Writes, expected);
  EXPECT_EQ(link.StateShadow, 0x60);
  EXPECT_EQ(platform.Console.Out,
            "set address:   00100000 00000000\r\n"
            "state+address: 01100000\r\n");
}

TEST_F(LinkTest, DiagnosticsAppearOnlyWhileVerbose) {
  OpenInProgrammingMode();
  flags.Verbose = true;
  link.SetAddress(0x0100);
  link.SetData(0xA5);
  EXPECT_EQ(platform.Console.Out,
            "set address:   00000001 00000000\r\n"
            "state+address: 01100001\r\n"
            "set data: 10100101\r\n");
  platform.Console.Out.clear();
  flags.Verbose = false;
  link.SetAddress(0x0100);
  link.SetData(0xA5);
  link.WriteCycle();
  EXPECT_EQ(platform.Console.Out, "");
}

TEST_F(LinkTest, StateFlagsReturnToRestAfterAnyMixOfAddressesAndCycles) {
  OpenInProgrammingMode();
  for (unsigned address : {0x1FFFU, 0x0000U, 0xFFFFU, 0x1234U, 0x0A00U}) {
    link.SetAddress(static_cast<std::uint16_t>(address));
    EXPECT_EQ(link.StateShadow, 0x60 | ((address >> 8) & 0x1F));
    link.WriteCycle();
    EXPECT_EQ(link.StateShadow & 0xE0, 0x60);
  }
  for (const PortWrite& write : port.Writes) {
    if (write.Reg == link::PortRegister::Control) {
      EXPECT_EQ(write.Value & 0xF0, 0) << "bits 4-7 are never set";
    }
  }
}

TEST_F(LinkTest, SlowModeWaitsInsideEachPulseAndAfterEachModeSwitch) {
  ASSERT_TRUE(link.OpenLink());
  flags.SlowMode = true;
  port.Writes.clear();
  link.ToggleMode();
  link.SetData(0x11);
  // Times of the writes: the wait falls between the two control writes of
  // the pulse, never before the data write or after the pulse.
  ASSERT_EQ(port.Writes.size(), 4U);
  EXPECT_EQ(port.Writes[0].AtNs, 0U);          // mode switch
  EXPECT_EQ(port.Writes[1].AtNs, 1'000'000U);  // data, after the mode switch's wait
  EXPECT_EQ(port.Writes[2].AtNs, 1'000'000U);  // strobe active
  EXPECT_EQ(port.Writes[3].AtNs, 2'000'000U);  // strobe back at rest, 1 ms later
  EXPECT_EQ(platform.Clock.Waits, (std::vector<std::uint16_t>{1, 1}));
}

TEST_F(LinkTest, ASlowPassIsATimedPassOfTheHoldClockOnlyInSlowMode) {
  ASSERT_TRUE(link.OpenLink());
  {
    const platform::TimedPass fast = link.TimeSlowPass();
    EXPECT_EQ(platform.Clock.TimedPassDepth, 0) << "without -slow there are no holds to time";
  }
  flags.SlowMode = true;
  {
    const platform::TimedPass slow = link.TimeSlowPass();
    link.SetData(0x11);
    EXPECT_EQ(platform.Clock.TimedPassDepth, 1);
  }
  EXPECT_EQ(platform.Clock.TimedPassDepth, 0) << "the pass ends with its scope";
  EXPECT_EQ(platform.Clock.WaitsInTimedPass, std::vector<bool>{true});
}

TEST_F(LinkTest, TheModeMessageFollowsTheSlowWait) {
  ASSERT_TRUE(link.OpenLink());
  flags.SlowMode = true;
  std::uint64_t printed_at = 0;
  platform.Console.OnWrite = [&](const std::string&) { printed_at = platform.Clock.Now; };
  link.ToggleMode();
  EXPECT_EQ(printed_at, 1'000'000U);
}

TEST_F(LinkTest, ARefusedWriteStopsTheOperationThere) {
  ASSERT_TRUE(link.OpenLink());
  port.FailAfter = static_cast<long>(port.Writes.size()) + 1;
  EXPECT_THROW(link.SetData(1), platform::ProgramEnd);
  EXPECT_EQ(port.Writes.back(), Data(1));
}

}  // namespace
}  // namespace emuload::testing
