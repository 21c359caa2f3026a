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
  for (const char* bad : {"parport0", "simulated", "sim:", "io:", "io:0xZZ", "io:0x10000", "lpt1"}) {
    EXPECT_FALSE(port::ParsePortChoice(bad)) << bad;
  }
}

}  // namespace
}  // namespace emuload::testing
