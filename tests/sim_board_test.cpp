#include "board/sim_board.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "link/link.h"

namespace emuload::testing {
namespace {

class SimBoardTest : public ::testing::Test {
 protected:
  SimBoardTest() : link(platform.Clock, platform.Services, flags, source) { flags.Verbose = false; }

  void Store(std::uint8_t value, std::uint16_t address) {
    link.SetData(value);
    link.SetAddress(address);
    link.WriteCycle();
  }

  FakePlatform platform;
  link::LinkFlags flags;
  BoardSource source;
  board::SimBoard& board = source.Board;
  link::Link link;
};

TEST_F(SimBoardTest, PowersUpErasedAndInReadMode) {
  for (const std::uint8_t byte : board.memory()) {
    ASSERT_EQ(byte, 0xFF);
  }
  EXPECT_FALSE(board.programming_mode());
}

TEST_F(SimBoardTest, StoresWhatTheLinkWritesInProgrammingMode) {
  ASSERT_TRUE(link.OpenLink());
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
  ASSERT_TRUE(link.OpenLink());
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
  ASSERT_TRUE(link.OpenLink());
  Store(0x11, 0x0010);                             // a write cycle in read mode
  board.Write(link::PortRegister::Control, 0x03);  // not one of the eight
  board.Write(link::PortRegister::Control, 0x24);  // bit 5 set
  EXPECT_EQ(board.violations().StoreInReadMode, 1U);
  EXPECT_EQ(board.violations().BadControlValue, 1U);
  EXPECT_EQ(board.violations().UnusedBits, 1U);
  EXPECT_EQ(board.memory()[0x0010], 0xFF) << "nothing is stored in read mode";
}

}  // namespace
}  // namespace emuload::testing
