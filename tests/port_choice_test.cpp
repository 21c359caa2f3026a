#include "port/port_choice.h"

#include <gtest/gtest.h>

namespace emuload::testing {
namespace {

TEST(PortChoice, ReadsEveryFormOfTheSetting) {
  using Kind = port::PortChoice::Kind;
  struct Case {
    const char* Setting;
    Kind Type;
    std::string Path;
    unsigned Base;
  };
  for (const Case& c : {Case{nullptr, Kind::Ppdev, "/dev/parport0", 0}, Case{"", Kind::Ppdev, "/dev/parport0", 0},
                        Case{"/dev/parport1", Kind::Ppdev, "/dev/parport1", 0}, Case{"sim", Kind::Simulated, "", 0},
                        Case{"sim:board.bin", Kind::Simulated, "board.bin", 0},
                        Case{"sim:/a:b", Kind::Simulated, "/a:b", 0}, Case{"io", Kind::DirectIo, "", 0x378},
                        Case{"io:0x278", Kind::DirectIo, "", 0x278}, Case{"io:3BC", Kind::DirectIo, "", 0x3BC},
                        // The keywords in any letter case; what follows keeps its own.
                        Case{"SIM", Kind::Simulated, "", 0}, Case{"Sim:Board.BIN", Kind::Simulated, "Board.BIN", 0},
                        Case{"IO", Kind::DirectIo, "", 0x378}, Case{"Io:0X3bc", Kind::DirectIo, "", 0x3BC}}) {
    const Result<port::PortChoice> choice = port::ParsePortChoice(c.Setting);
    ASSERT_TRUE(choice) << (c.Setting ? c.Setting : "unset");
    EXPECT_EQ(choice->Type, c.Type);
    EXPECT_EQ(choice->Path, c.Path);
    if (c.Type == Kind::DirectIo) {
      EXPECT_EQ(choice->Base, c.Base);
    }
  }
  struct FtdiCase {
    const char* Setting;
    std::string Device;
    char Channel;
  };
  for (const FtdiCase& c : {FtdiCase{"ftdi", "", 'A'}, FtdiCase{"ftdi@B", "", 'B'},
                            FtdiCase{"ftdi:i:0x0403:0x6010", "i:0x0403:0x6010", 'A'},
                            FtdiCase{"ftdi:s:0x0403:0x6014:FT1X2Y3Z@A", "s:0x0403:0x6014:FT1X2Y3Z", 'A'},
                            FtdiCase{"ftdi:d:001/004@B", "d:001/004", 'B'}, FtdiCase{"FTDI", "", 'A'},
                            FtdiCase{"Ftdi:s:0x0403:0x6014:AbC@B", "s:0x0403:0x6014:AbC", 'B'}}) {
    const Result<port::PortChoice> choice = port::ParsePortChoice(c.Setting);
    ASSERT_TRUE(choice) << c.Setting;
    EXPECT_EQ(choice->Type, Kind::Ftdi) << c.Setting;
    EXPECT_EQ(choice->Path, c.Device) << c.Setting;
    EXPECT_EQ(choice->Channel, c.Channel) << c.Setting;
  }
  for (const char* bad : {"parport0", "simulated", "SIMULATED", "sim@B", "io@B", "lpt1", "ftdi@", "ftdi@E", "ftdiX",
                          "FTDIX", "ftdi:d:1/2@BB"}) {
    EXPECT_FALSE(port::ParsePortChoice(bad)) << bad;
  }
  // An FT2232H has two channels; an FT4232H's four cannot drive the board.
  struct BadCase {
    const char* Setting;
    std::string Reason;
  };
  for (const BadCase& c :
       {BadCase{"sim:", "a file name must follow sim:"}, BadCase{"io:", "a base address must follow io:"},
        BadCase{"IO:0xZZ", "the base address 0xZZ is not a hexadecimal I/O address"},
        BadCase{"io:0x10000", "the base address 0x10000 is not a hexadecimal I/O address"},
        BadCase{"ftdi:", "a device string must follow ftdi: (d:BUS/DEV, i:VID:PID, s:VID:PID:SERIAL)"},
        BadCase{"ftdi@C", "the channel after @ must be A or B (an FT2232H's two channels)"},
        BadCase{"ftdi@b", "the channel after @ must be A or B (an FT2232H's two channels)"}}) {
    const Result<port::PortChoice> choice = port::ParsePortChoice(c.Setting);
    ASSERT_FALSE(choice) << c.Setting;
    EXPECT_EQ(choice.Error().Reason, c.Reason) << c.Setting;
  }
}

}  // namespace
}  // namespace emuload::testing
