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
                        Case{"io:0x278", Kind::DirectIo, "", 0x278}, Case{"io:3BC", Kind::DirectIo, "", 0x3BC}}) {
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
                            FtdiCase{"ftdi:d:001/004@B", "d:001/004", 'B'}}) {
    const Result<port::PortChoice> choice = port::ParsePortChoice(c.Setting);
    ASSERT_TRUE(choice) << c.Setting;
    EXPECT_EQ(choice->Type, Kind::Ftdi) << c.Setting;
    EXPECT_EQ(choice->Path, c.Device) << c.Setting;
    EXPECT_EQ(choice->Channel, c.Channel) << c.Setting;
  }
  for (const char* bad : {"parport0", "simulated", "sim:", "io:", "io:0xZZ", "io:0x10000", "lpt1", "ftdi:", "ftdi@",
                          "ftdi@E", "ftdiX", "ftdi:d:1/2@BB"}) {
    EXPECT_FALSE(port::ParsePortChoice(bad)) << bad;
  }
}

}  // namespace
}  // namespace emuload::testing
