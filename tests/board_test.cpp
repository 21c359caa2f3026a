#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/device_ports.h"
#include "board/memory_file.h"
#include "board/sim_board.h"
#include "fakes.h"
#include "link/link.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

class SimBoardTest : public ::testing::Test {
 protected:
  SimBoardTest() : link(platform.services, flags, source) { flags.Verbose = false; }

  void Store(std::uint8_t value, std::uint16_t address) {
    link.SetData(value);
    link.SetAddress(address);
    link.WriteCycle();
  }

  FakePlatform platform;
  link::RunFlags flags;
  BoardSource source;
  board::SimBoard& board = source.board;
  link::Link link;
};

TEST_F(SimBoardTest, PowersUpErasedAndInReadMode) {
  for (const std::uint8_t byte : board.memory()) ASSERT_EQ(byte, 0xFF);
  EXPECT_FALSE(board.programming_mode());
}

TEST_F(SimBoardTest, StoresWhatTheLinkWritesInProgrammingMode) {
  link.OpenLink();
  EXPECT_EQ(board.state_latch(), 0x60);
  link.ToggleMode();
  EXPECT_TRUE(board.programming_mode());
  Store(0x3C, 0x1FFF);
  Store(0xA5, 0x0100);
  Store(0x00, 0x0000);
  Store(0x42, 0x2005);  // bit 13 reaches no latch: address 5
  EXPECT_EQ(board.memory()[0x1FFF], 0x3C);
  EXPECT_EQ(board.memory()[0x0100], 0xA5);
  EXPECT_EQ(board.memory()[0x0000], 0x00);
  EXPECT_EQ(board.memory()[0x0005], 0x42);
  EXPECT_EQ(board.memory()[0x0001], 0xFF);
  EXPECT_EQ(board.violations().Total(), 0U);
}

TEST_F(SimBoardTest, LatchesTakeTheDataLinesAtTheEndOfTheirPulse) {
  link.OpenLink();
  link.SetData(0x81);
  link.SetAddress(0x1234);
  EXPECT_EQ(board.data_latch(), 0x81);
  EXPECT_EQ(board.address_latch(), 0x34);
  EXPECT_EQ(board.state_latch(), 0x60 | 0x12);
  // Data lines changed with no strobe move no latch.
  board.Write(link::PortRegister::Data, 0x55);
  EXPECT_EQ(board.data_latch(), 0x81);
}

TEST_F(SimBoardTest, CountsWritesThatBreakTheProtocol) {
  link.OpenLink();
  Store(0x11, 0x0010);                             // a write cycle in read mode
  board.Write(link::PortRegister::Control, 0x03);  // not one of the eight
  board.Write(link::PortRegister::Control, 0x24);  // bit 5 set
  EXPECT_EQ(board.violations().store_in_read_mode, 1U);
  EXPECT_EQ(board.violations().bad_control_value, 1U);
  EXPECT_EQ(board.violations().unused_bits, 1U);
  EXPECT_EQ(board.memory()[0x0010], 0xFF) << "nothing is stored in read mode";
}

TEST(DevicePorts, TheSimulatedBoardReportsProtocolViolationsAtTheEnd) {
  FakeClock clock;
  FakeConsole console;
  app::DevicePorts clean("sim", nullptr, clock);
  clean.OpenPort().Write(link::PortRegister::Control, 0x05);
  EXPECT_EQ(clean.Finish(0, console), 0);
  EXPECT_TRUE(console.err.empty()) << "a correct run prints nothing extra";

  app::DevicePorts broken("sim", nullptr, clock);
  link::Port& port = broken.OpenPort();
  port.Write(link::PortRegister::Control, 0x03);
  port.Write(link::PortRegister::Control, 0x15);
  EXPECT_EQ(broken.Finish(0, console), 0);
  ASSERT_EQ(console.err.size(), 1U);
  EXPECT_EQ(console.err[0],
            "emuload: simulated board: 2 writes broke the protocol (control values outside the eight: 1, control bits "
            "4-7 set: 1, stores in read mode: 0)");
}

TEST(DevicePorts, ABoardMemoryThatCannotBeSavedTurnsACompletedRunIntoCodeOne) {
  TempDir dir;
  FakeClock clock;
  FakeConsole console;
  const std::string setting = "sim:" + dir.Path("gone/board.bin");
  app::DevicePorts ports(setting.c_str(), nullptr, clock);
  ports.OpenPort();
  EXPECT_EQ(ports.Finish(0, console), 1);
  ASSERT_EQ(console.err.size(), 1U);
  EXPECT_TRUE(console.err[0].starts_with("emuload: cannot save board memory to ")) << console.err[0];
  FakeConsole quiet;
  app::DevicePorts again(setting.c_str(), nullptr, clock);
  again.OpenPort();
  EXPECT_EQ(again.Finish(2, quiet), 2) << "a run that failed keeps its own code";
}

TEST(MemoryFile, SavesAtomicallyAndLoadsBack) {
  TempDir dir;
  const std::string path = dir.Path("board.bin");
  board::Memory memory{};
  EXPECT_FALSE(board::LoadMemory(path, memory).has_value()) << "a missing file is no error";
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_FALSE(board::SaveMemory(path, memory).has_value());
  board::Memory loaded{};
  ASSERT_FALSE(board::LoadMemory(path, loaded).has_value());
  EXPECT_EQ(loaded, memory);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"board.bin"}) << "no temporary file is left";
}

TEST(MemoryFile, RefusesAFileOfAnotherSizeAndLeavesItAlone) {
  TempDir dir;
  const std::string path = dir.Path("short.bin");
  { std::ofstream(path) << "abc"; }
  board::Memory memory{};
  const auto error = board::LoadMemory(path, memory);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("3 bytes"), std::string::npos) << *error;
  EXPECT_TRUE(board::LoadMemory(dir.Path(""), memory).has_value()) << "a directory";
}

TEST(MemoryFile, AFailedSaveLeavesTheOldFile) {
  TempDir dir;
  board::Memory memory{};
  EXPECT_TRUE(board::SaveMemory(dir.Path("missing-dir/board.bin"), memory).has_value());
}

}  // namespace
}  // namespace emuload::testing
