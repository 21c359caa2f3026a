// The firmware in simavr, fed streams by hand: the opening's levels, the
// handshake, literal writes, a template and its plays, holds, marks and
// credits, junk before the handshake, a sync in the middle of a stream.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "avr/host_line.h"
#include "avr/simulated_arduino.h"
#include "emuload_wire.h"

namespace emuload::testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

const Bytes kQuery = {EW_SYNC, EW_QUERY_1, EW_QUERY_2, EW_QUERY_3};
const Bytes kHello = {EW_HELLO_1,        EW_HELLO_2,        EW_HELLO_3,     EW_PROTOCOL_VERSION,
                      EW_FIRMWARE_MAJOR, EW_FIRMWARE_MINOR, EW_BUFFER_UNITS};

class FirmwareStream : public ::testing::Test {
 protected:
  void SetUp() override {
    board.Start();
    // The hello at power-up comes before any host holds the line.
    while (board.Cycle() < EW_CPU_HZ / 100) {
      std::this_thread::sleep_for(1ms);
    }
  }

  /// The handshake, and its answer.
  void Handshake(HostLine& line) {
    line.Send(kQuery);
    ASSERT_EQ(line.Receive(kHello.size(), 2s), kHello);
  }

  /// A mark, and the bytes that come until its answer (credits).
  Bytes MarkAndWait(HostLine& line, std::uint8_t id) {
    line.Send({EW_MARK, id});
    Bytes got;
    for (;;) {
      Bytes one = line.Receive(1, 5s);
      if (one.empty()) {
        ADD_FAILURE() << "no answer to mark " << int{id};
        return got;
      }
      if (one[0] == EW_REACHED) {
        Bytes which = line.Receive(1, 1s);
        EXPECT_EQ(which, Bytes{id});
        return got;
      }
      got.push_back(one[0]);
    }
  }

  SimulatedArduino board{FirmwareElf()};
};

TEST_F(FirmwareStream, OpensAtTheRestLevelsEachPortsLevelsBeforeItsPins) {
  const std::vector<PortStore> stores = board.Stores();
  // PORTC (read mode, strobes high), DDRC, PORTD (data low, RXD's pull-up), DDRD, PORTB, DDRB.
  ASSERT_GE(stores.size(), 6U);
  EXPECT_EQ(stores[0].Port, 'C');
  EXPECT_EQ(stores[0].Value, 0x0E);
  EXPECT_EQ(stores[1].Port, 'c');
  EXPECT_EQ(stores[1].Value, 0x0F);
  EXPECT_EQ(stores[2].Port, 'D');
  EXPECT_EQ(stores[2].Value & EW_DATA_PORTD_BITS, 0);
  EXPECT_EQ(stores[3].Port, 'd');
  EXPECT_EQ(stores[3].Value & EW_DATA_PORTD_BITS, EW_DATA_PORTD_BITS);
  EXPECT_EQ(stores[4].Port, 'B');
  EXPECT_EQ(stores[4].Value, 0);
  EXPECT_EQ(stores[5].Port, 'b');
  EXPECT_EQ(stores[5].Value, EW_DATA_PORTB_BITS);
}

TEST_F(FirmwareStream, CarriesLiteralWritesTemplatesHoldsAndMarksInOrder) {
  HostLine line(board.Path());
  ASSERT_TRUE(line.IsOpen());
  Handshake(line);
  const std::size_t from = board.Stores().size();
  // Literal writes (0xFE and 0xFF escaped), a 2 ms hold, a template of a
  // pulse with a 1 ms hold, and plays that keep and change its slots.
  line.Send({0x04,
             EW_DATA,
             0x5A,
             0x06,
             0x04,
             EW_DATA,
             EW_ESCAPE,
             0xFF ^ EW_ESCAPE_FLIP,
             EW_HOLD,
             2,
             0,
             0x0C,
             0x04,
             EW_DEFINE,
             6,
             EW_DATA,
             0x06,
             EW_HOLD,
             1,
             0,
             0x04,
             EW_DATA,
             0x00,
             EW_PLAY | 0x00,
             0x11,
             0x22,  // the first play sets every slot
             EW_PLAY | 0x02,
             0x33,  // keeps slot 0
             EW_ESCAPE,
             (EW_PLAY | 0x7F) ^ EW_ESCAPE_FLIP,
             EW_ESCAPE,
             0xFE ^ EW_ESCAPE_FLIP,
             0x44});
  MarkAndWait(line, 7);
  const std::vector<PinWrite> writes = board.Writes(from);
  struct Want {
    bool IsData;
    std::uint8_t Value;
  };
  const std::vector<Want> want = {
      {false, 0x04}, {true, 0x5A},  {false, 0x06}, {false, 0x04}, {true, 0xFF},  {false, 0x0C},
      {false, 0x04}, {true, 0x11},  {false, 0x06}, {false, 0x04}, {true, 0x22},  {false, 0x00},
      {true, 0x11},  {false, 0x06}, {false, 0x04}, {true, 0x33},  {false, 0x00}, {true, 0xFE},
      {false, 0x06}, {false, 0x04}, {true, 0x44},  {false, 0x00},
  };
  ASSERT_EQ(writes.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(writes[i].IsData, want[i].IsData) << "write " << i;
    EXPECT_EQ(writes[i].Value, want[i].Value) << "write " << i;
    if (writes[i].IsData) {
      EXPECT_LE(writes[i].Last - writes[i].First, 1U) << "write " << i << "'s two stores back to back";
    }
    if (i > 0) {
      EXPECT_GE(writes[i].First - writes[i - 1].Last, std::uint64_t{EW_GAP_CYCLES}) << "write " << i;
    }
  }
  EXPECT_GE(writes[5].First - writes[4].Last, 2 * EW_MS_CYCLES);
  for (std::size_t pulse : {8U, 13U, 18U}) {
    EXPECT_GE(writes[pulse + 1].First - writes[pulse].Last, EW_MS_CYCLES) << "write " << pulse;
  }
  EXPECT_EQ(board.Overruns(), 0U);
}

TEST_F(FirmwareStream, GrantsACreditForEachBufferUnitTaken) {
  HostLine line(board.Path());
  Handshake(line);
  Bytes stream;
  for (int i = 0; i < EW_CREDIT_BYTES * 3; ++i) {
    stream.push_back(static_cast<std::uint8_t>(i & 1 ? 0x04 : 0x05));
  }
  line.Send(stream);
  const Bytes before = MarkAndWait(line, 1);
  EXPECT_EQ(before, Bytes(3, EW_CREDIT));
}

TEST_F(FirmwareStream, MovesNoLineBeforeTheHandshake) {
  HostLine line(board.Path());
  const std::size_t from = board.Stores().size();
  // A modem manager's probe, and a stream without its handshake.
  const std::string at = "AT\r\nATE0\r\n";
  line.Send(Bytes(at.begin(), at.end()));
  line.Send({0x04, EW_DATA, 0x12, 0x06, EW_SYNC, 0x04, EW_MARK, 1});
  EXPECT_TRUE(line.Receive(1, 300ms).empty());
  EXPECT_EQ(board.Stores().size(), from);
}

TEST_F(FirmwareStream, ASyncDropsWhatIsHeldAndTheHandshakeFindsTheFirmware) {
  HostLine line(board.Path());
  Handshake(line);
  // A stream left in the middle of a data write and a long hold.
  line.Send({0x04, EW_HOLD, 0x10, 0x27, 0x06, EW_DATA});
  std::this_thread::sleep_for(50ms);
  const std::size_t before = board.Stores().size();
  Handshake(line);
  line.Send({0x0C});
  MarkAndWait(line, 2);
  const std::vector<PinWrite> writes = board.Writes(before);
  ASSERT_EQ(writes.size(), 1U);
  EXPECT_EQ(writes[0].Value, 0x0C);
}

TEST_F(FirmwareStream, FaultsOnABadCommandAndCarriesOutNothingUntilASync) {
  HostLine line(board.Path());
  Handshake(line);
  line.Send({0x20, 0x04, EW_MARK, 1});
  EXPECT_EQ(line.Receive(2, 2s), (Bytes{EW_FAULT, EW_FAULT_COMMAND}));
  EXPECT_TRUE(line.Receive(1, 200ms).empty());
  Handshake(line);
}

}  // namespace
}  // namespace emuload::testing
