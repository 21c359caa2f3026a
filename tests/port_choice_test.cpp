#include "port/port_choice.h"

#include <gtest/gtest.h>

#include "port/ftdi_port.h"
#include "port/io_device.h"
#include "port/ppdev_device.h"
#include "port/sim_device.h"

namespace emuload::testing {
namespace {

/// The built-in devices, by their names.
namespace kind {
constexpr const char* Ppdev = "ppdev";
constexpr const char* Simulated = "sim";
constexpr const char* DirectIo = "io";
}  // namespace kind

/// The device that a choice names, by its name.
std::string DeviceOf(const port::PortChoice& choice) { return std::string(choice.Device->Name()); }

/// The path of a ppdev or simulated board choice.
std::string PathOf(const port::PortChoice& choice) {
  if (DeviceOf(choice) == "ppdev") {
    return port::SettingsOf<port::PpdevSettings>(choice.Settings).Node;
  }
  if (DeviceOf(choice) == "sim") {
    return port::SettingsOf<port::SimSettings>(choice.Settings).MemoryFile;
  }
  return "";
}

TEST(PortChoice, ReadsEveryFormOfTheSetting) {
  struct Case {
    const char* Setting;
    std::string Type;
    std::string Path;
    unsigned Base;
  };
  for (const Case& c : {Case{nullptr, kind::Ppdev, "/dev/parport0", 0}, Case{"", kind::Ppdev, "/dev/parport0", 0},
                        Case{"/dev/parport1", kind::Ppdev, "/dev/parport1", 0}, Case{"sim", kind::Simulated, "", 0},
                        Case{"sim:board.bin", kind::Simulated, "board.bin", 0},
                        Case{"sim:/a:b", kind::Simulated, "/a:b", 0}, Case{"io", kind::DirectIo, "", 0x378},
                        Case{"io:0x278", kind::DirectIo, "", 0x278}, Case{"io:3BC", kind::DirectIo, "", 0x3BC},
                        // The keywords in any letter case; what follows keeps its own.
                        Case{"SIM", kind::Simulated, "", 0}, Case{"Sim:Board.BIN", kind::Simulated, "Board.BIN", 0},
                        Case{"IO", kind::DirectIo, "", 0x378}, Case{"Io:0X3bc", kind::DirectIo, "", 0x3BC}}) {
    const Result<port::PortChoice> choice = port::ParsePortChoice(c.Setting);
    ASSERT_TRUE(choice) << (c.Setting ? c.Setting : "unset");
    EXPECT_EQ(DeviceOf(*choice), c.Type);
    EXPECT_EQ(PathOf(*choice), c.Path);
    if (c.Type == kind::DirectIo) {
      EXPECT_EQ(port::SettingsOf<port::IoSettings>(choice->Settings).Base, c.Base);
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
                            FtdiCase{"ftdi:d:001/004@B", "d:001/004", 'B'}, FtdiCase{"ftdi:p:3-1.2", "p:3-1.2", 'A'},
                            FtdiCase{"ftdi:p:1-4@B", "p:1-4", 'B'}, FtdiCase{"FTDI", "", 'A'},
                            FtdiCase{"Ftdi:s:0x0403:0x6014:AbC@B", "s:0x0403:0x6014:AbC", 'B'}}) {
    const Result<port::PortChoice> choice = port::ParsePortChoice(c.Setting);
    ASSERT_TRUE(choice) << c.Setting;
    EXPECT_EQ(DeviceOf(*choice), "ftdi") << c.Setting;
    EXPECT_EQ(port::SettingsOf<port::FtdiChoice>(choice->Settings).Device, c.Device) << c.Setting;
    EXPECT_EQ(port::SettingsOf<port::FtdiChoice>(choice->Settings).Channel, c.Channel) << c.Setting;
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
        BadCase{"ftdi:", "a device string must follow ftdi: (d:BUS/DEV, i:VID:PID, s:VID:PID:SERIAL, p:PATH)"},
        BadCase{"ftdi:p:1-", "a USB port path must follow ftdi:p: (BUS-PORT[.PORT...], as -ports shows it)"},
        BadCase{"ftdi:p:001/004", "a USB port path must follow ftdi:p: (BUS-PORT[.PORT...], as -ports shows it)"},
        BadCase{"ftdi@C", "the channel after @ must be A or B (an FT2232H's two channels)"},
        BadCase{"ftdi@b", "the channel after @ must be A or B (an FT2232H's two channels)"}}) {
    const Result<port::PortChoice> choice = port::ParsePortChoice(c.Setting);
    ASSERT_FALSE(choice) << c.Setting;
    EXPECT_EQ(choice.Error().Reason, c.Reason) << c.Setting;
  }
}

}  // namespace
}  // namespace emuload::testing
