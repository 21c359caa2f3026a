// The Arduino's device of the table: its values, the refusal of bare
// "serial" naming the candidates, its port list from sysfs (opening
// nothing) and the refusal of a node that is no serial port.
#include "port/serial_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "fakes.h"
#include "port/serial_bridges.h"
#include "port/serial_tty.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

class FakeBridges final : public port::SerialBridges {
 public:
  std::vector<port::SerialBridge> Find() const override { return Found; }
  std::vector<port::SerialBridge> Found;
};

class SerialDeviceTest : public ::testing::Test {
 protected:
  FakeBridges bridges;
  port::Machine machine{port::Machine::NoPortProbe(), port::Machine::NoGpioChips(), bridges};
  std::unique_ptr<port::PortDevice> device = port::MakeSerialDevice(machine);
};

TEST_F(SerialDeviceTest, ReadsAPathAndABaudRateTheFirmwareFollows) {
  struct Case {
    const char* Value;
    const char* Path;
    unsigned long Baud;
  };
  for (const Case& c :
       {Case{"serial:/dev/ttyACM0", "/dev/ttyACM0", 1000000},
        Case{"serial:/dev/ttyUSB1@500000", "/dev/ttyUSB1", 500000},
        Case{"SERIAL:/dev/serial/by-id/usb-Arduino@x@250000", "/dev/serial/by-id/usb-Arduino@x", 250000}}) {
    ASSERT_TRUE(device->Takes(c.Value)) << c.Value;
    const Result<std::any> parsed = device->Parse(c.Value);
    ASSERT_TRUE(parsed) << c.Value << ": " << parsed.Error().Reason;
    EXPECT_EQ(port::SettingsOf<port::SerialChoice>(*parsed).Path, c.Path);
    EXPECT_EQ(port::SettingsOf<port::SerialChoice>(*parsed).Baud, c.Baud);
  }
  for (const char* wrong : {"serial:/dev/ttyACM0@115200", "serial:/dev/ttyACM0@", "serial:@1000000"}) {
    EXPECT_FALSE(device->Parse(wrong)) << wrong;
  }
  EXPECT_EQ(device->Parse("serial:/dev/ttyACM0@921600").Error().Reason,
            "the baud rate after @ must be 1000000, 500000 or 250000 (exact at the Arduino's 16 MHz)");
  EXPECT_FALSE(device->Takes("sim"));
}

TEST_F(SerialDeviceTest, BareSerialIsRefusedNamingTheCandidatesAndNeverPicksOne) {
  EXPECT_EQ(device->Parse("serial").Error().Reason,
            "serial needs the Arduino's serial port: serial:PATH (no serial port of an Arduino's USB bridge is "
            "plugged in now)");
  bridges.Found = {{"/dev/ttyACM0", "/dev/serial/by-id/usb-Arduino_Uno_1", 0x2341, 0x0043, true},
                   {"/dev/ttyUSB0", "", 0x1a86, 0x7523, false}};
  EXPECT_EQ(device->Parse("serial").Error().Reason,
            "serial needs the Arduino's serial port: serial:PATH; this machine has "
            "serial:/dev/serial/by-id/usb-Arduino_Uno_1 and serial:/dev/ttyUSB0");
  const std::vector<port::PortEntry> entries = device->List();
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].Value, "serial:/dev/serial/by-id/usb-Arduino_Uno_1");
  EXPECT_EQ(entries[0].Description,
            "serial port ttyACM0, USB 2341:0043 (Arduino Uno): may be an Arduino with emuload's firmware");
  EXPECT_TRUE(entries[0].MayOpen);
  EXPECT_EQ(entries[1].Value, "serial:/dev/ttyUSB0");
  EXPECT_FALSE(entries[1].MayOpen);
  EXPECT_NE(entries[1].Fix.find("dialout"), std::string::npos);
  for (const port::PortEntry& entry : entries) {
    EXPECT_TRUE(entry.OnlyWhenNamed) << entry.Value << ": the window lists it but never picks it";
  }
}

TEST(SerialBridges, ListsTheBoardsBridgesFromSysfsWithTheirLastingNames) {
  TempDir dir;
  namespace fs = std::filesystem;
  const fs::path sys = dir.Path("sys");
  const fs::path dev = dir.Path("dev");
  const auto usb = [&](const std::string& name, const char* vendor, const char* product, bool nested) {
    fs::path device = sys / "devices" / ("usb-" + name);
    fs::create_directories(device / "1-1:1.0" / name);
    std::ofstream(device / "idVendor") << vendor << "\n";
    std::ofstream(device / "idProduct") << product << "\n";
    fs::create_directories(sys / "class" / "tty" / name);
    fs::create_symlink(nested ? device / "1-1:1.0" / name : device / "1-1:1.0",
                       sys / "class" / "tty" / name / "device");
    fs::create_directories(dev);
    std::ofstream(dev / name) << "";
  };
  usb("ttyACM0", "2341", "0043", false);
  usb("ttyUSB0", "1a86", "7523", true);
  usb("ttyUSB1", "067b", "2303", true);                     // a Prolific cable: no board's bridge
  fs::create_directories(sys / "class" / "tty" / "ttyS0");  // no USB device above it
  fs::create_directories(dev / "serial" / "by-id");
  fs::create_symlink("../../ttyACM0", dev / "serial" / "by-id" / "usb-Arduino__www.arduino.cc__0043_1-if00");
  const std::vector<port::SerialBridge> found = port::SysfsSerialBridges(sys, dev)->Find();
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(found[0].Node, (dev / "ttyACM0").string());
  EXPECT_EQ(found[0].Lasting, (dev / "serial" / "by-id" / "usb-Arduino__www.arduino.cc__0043_1-if00").string());
  EXPECT_EQ(found[0].Vendor, 0x2341);
  EXPECT_EQ(found[1].Node, (dev / "ttyUSB0").string());
  EXPECT_EQ(found[1].Lasting, "");
  EXPECT_EQ(found[1].Product, 0x7523);
}

TEST(SerialTty, OpensNothingButASerialPortOrAPseudoTerminalSayingWhatItIs) {
  struct Case {
    mode_t Type;
    unsigned Major;
    unsigned Minor;
    bool Serial;
    const char* Said;
  };
  for (const Case& c :
       {Case{S_IFCHR, 4, 64, true, ""}, Case{S_IFCHR, 188, 0, true, ""}, Case{S_IFCHR, 166, 0, true, ""},
        Case{S_IFCHR, 204, 64, true, ""}, Case{S_IFCHR, 136, 3, true, ""},
        Case{S_IFCHR, 4, 1, false, " is a virtual console, not a serial port"},
        Case{S_IFCHR, 5, 0, false, " is a terminal of its own (/dev/tty, the console or /dev/ptmx), not a serial port"},
        Case{S_IFCHR, 99, 0, false, " is a parallel port's ppdev node, not a serial port"},
        Case{S_IFREG, 0, 0, false, " is a regular file, not a serial port"}}) {
    struct stat info {};
    info.st_mode = c.Type;
    info.st_rdev = makedev(c.Major, c.Minor);
    EXPECT_EQ(port::IsSerialNode(info), c.Serial) << c.Major << ":" << c.Minor;
    if (!c.Serial) {
      EXPECT_EQ(port::NotASerialPort(info), c.Said);
    }
  }
  FakeConsole console;
  const Result<std::unique_ptr<port::SerialLine>> null = port::OpenSerialTty("/dev/null", 1000000, console);
  ASSERT_FALSE(null);
  EXPECT_EQ(null.Error().Reason, "/dev/null: it is a character device (major number 1), not a serial port");
}

}  // namespace
}  // namespace emuload::testing
