#include "port/mpsse_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace emuload::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MpsseStream, PortWritesBecomePinsAtTheLevelsOfAParallelPort) {
  port::MpsseStream stream;
  stream.Write(link::PortRegister::Data, 0x3C);
  stream.Write(link::PortRegister::Control, 0x05);  // read mode at rest
  stream.Write(link::PortRegister::Control, 0x04);  // programming mode at rest
  stream.Write(link::PortRegister::Control, 0x06);  // data strobe active
  stream.Write(link::PortRegister::Control, 0x00);  // address strobe active
  stream.Write(link::PortRegister::Control, 0x0C);  // state strobe active
  // nSTROBE ADBUS4, nAUTOFD ADBUS5, nINIT ADBUS6, nSELECTIN ADBUS7; the port
  // inverts bits 0, 1 and 3 of the control register on their way out.
  const Bytes expected = {0x82, 0x3C, 0xFF,   //
                          0x80, 0xE0, 0xF1,   // nSTROBE low: read mode; the strobes high
                          0x80, 0xF0, 0xF1,   // nSTROBE high: programming mode
                          0x80, 0xD0, 0xF1,   // nAUTOFD low
                          0x80, 0xB0, 0xF1,   // nINIT low
                          0x80, 0x70, 0xF1};  // nSELECTIN low
  EXPECT_EQ(stream.Bytes(), expected);
}

TEST(MpsseStream, HoldsAreClocksThatTheChipCountsItself) {
  struct Case {
    std::uint64_t Clocks;
    Bytes Commands;
  };
  for (const Case& c : {Case{1000, {0x8F, 0x7C, 0x00}},              // 1 ms at 1 MHz: 125 x 8 clocks
                        Case{10'000, {0x8F, 0xE1, 0x04}},            // 10 ms
                        Case{3, {0x8E, 0x02}},                       // three single clocks
                        Case{1003, {0x8F, 0x7C, 0x00, 0x8E, 0x02}},  // bytes, then the rest in bits
                        Case{600'000, {0x8F, 0xFF, 0xFF, 0x8F, 0xF7, 0x24}}}) {
    port::MpsseStream stream;
    stream.Hold(c.Clocks);
    EXPECT_EQ(stream.Bytes(), c.Commands) << c.Clocks;
  }
}

TEST(MpsseStream, SetUpRunsTheHoldClockAtOneMegahertzAndStartsAtRest) {
  port::MpsseStream stream;
  stream.Probe();
  stream.Setup();
  stream.ReadBack();
  const Bytes expected = {0xAA, 0x87,                             // no such command: the chip answers 0xFA 0xAA at once
                          0x8A, 0x97, 0x8D, 0x85, 0x86, 29,   0,  // 60 MHz / ((1 + 29) * 2) = 1 MHz
                          0x80, 0xE0, 0xF1, 0x82, 0x00, 0xFF,     // read mode, strobes at rest, D0-D7 low
                          0x81, 0x87};                            // read the pins, send at once
  EXPECT_EQ(stream.Bytes(), expected);
}

}  // namespace
}  // namespace emuload::testing
