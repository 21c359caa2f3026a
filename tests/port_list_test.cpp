#include "port/port_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "fake_gpio.h"
#include "fakes.h"
#include "port/port_fixes.h"

namespace emuload::testing {
namespace {

/// A machine made up for the test: its nodes, their access, the kernel's
/// ports, the right to direct I/O and the adapters.
class FakeProbe final : public port::PortProbe {
 public:
  std::vector<std::string> PpdevNodes() override { return Nodes; }
  int NodeAccess(const std::string& node) override {
    Asked.push_back(node);
    const auto found = Access.find(node);
    return found == Access.end() ? ENOENT : found->second;
  }
  std::vector<port::KernelParport> KernelParports() override { return Kernel; }
  port::PortIoRight DirectIoRight() override { return Right; }
  std::vector<port::FtdiAdapter> FtdiAdapters() override { return Adapters; }

  std::vector<std::string> Nodes;
  std::map<std::string, int> Access;
  std::vector<port::KernelParport> Kernel;
  port::PortIoRight Right = port::PortIoRight::Missing;
  std::vector<port::FtdiAdapter> Adapters;
  std::vector<std::string> Asked;
};

/// The built-in devices, by their names.
namespace kind {
constexpr const char* Ppdev = "ppdev";
constexpr const char* DirectIo = "io";
constexpr const char* Ftdi = "ftdi";
constexpr const char* Simulated = "sim";
}  // namespace kind

/// What a line says after the description about whether it may be opened.
std::string Denied(const std::string& fix) { return " - may not be opened now: " + fix; }
constexpr const char* kMayOpen = " - may be opened now";

TEST(PortList, NamesEveryPortWithItsValueWhetherItMayBeOpenedAndTheFix) {
  FakeProbe probe;
  FakeGpio no_gpio;  // the machine's own GPIO chips stay out of it
  probe.Nodes = {"/dev/parport0", "/dev/parport1", "/dev/parport4"};
  probe.Access = {{"/dev/parport0", 0}, {"/dev/parport1", EACCES}, {"/dev/parport4", ENXIO}};
  probe.Kernel = {
      {"parport0", 0x378, true}, {"parport1", 0xD010, true}, {"parport2", 0x278, true}, {"parport3", 0, false}};
  probe.Adapters = {{port::kFt232hProduct, 1, 4, true, "Single RS232-HS", "FT1X2Y3Z", "", "1-3"},
                    {port::kFt2232hProduct, 2, 7, false, "", "", "usb_open() failed", ""}};
  const std::vector<port::PortEntry> entries = port::ListPorts(port::BuiltInDevices(probe, no_gpio));
  EXPECT_EQ(probe.Asked, probe.Nodes) << "each node's access, and nothing else, is looked at";

  const std::string udev = port::kUdevFix;
  const std::vector<std::string> expected = {
      "/dev/parport0                  parallel port parport0 at 0x378 through ppdev" + std::string(kMayOpen),
      "/dev/parport1                  parallel port parport1 at 0xD010 through ppdev" + Denied(port::kLpGroupFix),
      "/dev/parport4                  parallel port parport4 through ppdev" + Denied(port::kParportDriversFix),
      "/dev/parport2                  parallel port parport2 at 0x278 through ppdev, which has no node for it" +
          Denied(port::kPpdevDriverFix),
      "/dev/parport3                  parallel port parport3 through ppdev, which has no node for it" +
          Denied(port::kPpdevDriverFix),
      "io:0x378                       parallel port parport0 at 0x378 by direct I/O" + Denied(port::kPortIoRightFix),
      "io:0xD010                      parallel port parport1 at 0xD010 by direct I/O" + Denied(port::kPortIoRightFix),
      "io:0x278                       parallel port parport2 at 0x278 by direct I/O" + Denied(port::kPortIoRightFix),
      "ftdi:s:0x0403:0x6014:FT1X2Y3Z  USB adapter FT232H \"Single RS232-HS\"" + std::string(kMayOpen),
      "ftdi:d:002/007                 USB adapter FT2232H, channel A" + Denied(udev),
      "ftdi:d:002/007@B               USB adapter FT2232H, channel B" + Denied(udev),
      "sim                            simulated board, memory 0xFF at the start, forgotten at the end" +
          std::string(kMayOpen),
      "sim:FILE                       simulated board, memory kept in FILE" + std::string(kMayOpen),
  };
  EXPECT_EQ(port::PortListLines(port::BuiltInDevices(probe, no_gpio), entries), expected);

  std::vector<std::string> kinds;
  kinds.reserve(entries.size());
  for (const port::PortEntry& entry : entries) {
    kinds.push_back(entry.Device);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{kind::Ppdev, kind::Ppdev, kind::Ppdev, kind::Ppdev, kind::Ppdev,
                                             kind::DirectIo, kind::DirectIo, kind::DirectIo, kind::Ftdi, kind::Ftdi,
                                             kind::Ftdi, kind::Simulated, kind::Simulated}));
  EXPECT_TRUE(port::HasRealPort(entries));
}

TEST(PortList, DirectIoMayBeOpenedWithTheRightAndNeverWithoutAPortSpace) {
  struct Case {
    port::PortIoRight Right;
    bool MayOpen;
    std::string Fix;
  };
  for (const Case& c :
       {Case{port::PortIoRight::Granted, true, ""}, Case{port::PortIoRight::Missing, false, port::kPortIoRightFix},
        Case{port::PortIoRight::NoPortSpace, false, port::kPortIoMachineFix}}) {
    FakeProbe probe;
    FakeGpio no_gpio;  // the machine's own GPIO chips stay out of it
    probe.Kernel = {{"parport0", 0x3BC, true}};
    probe.Right = c.Right;
    const std::vector<port::PortEntry> entries = port::ListPorts(port::BuiltInDevices(probe, no_gpio));
    ASSERT_EQ(entries.size(), 4U) << "the missing node, the direct I/O and the two simulated boards";
    EXPECT_EQ(entries[1],
              (port::PortEntry{"io:0x3BC", "io", "parallel port parport0 at 0x3BC by direct I/O", c.MayOpen, c.Fix}));
  }
}

TEST(PortList, AMachineWithoutAnyRealPortSaysSoPlainly) {
  FakeProbe probe;
  FakeGpio no_gpio;  // the machine's own GPIO chips stay out of it
  const port::DeviceTable devices = port::BuiltInDevices(probe, no_gpio);
  const std::vector<port::PortEntry> entries = port::ListPorts(devices);
  EXPECT_FALSE(port::HasRealPort(entries));
  const std::vector<std::string> lines = port::PortListLines(devices, entries);
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0], "sim       simulated board, memory 0xFF at the start, forgotten at the end - may be opened now");
  EXPECT_EQ(lines[1], "sim:FILE  simulated board, memory kept in FILE - may be opened now");
  EXPECT_EQ(lines[2],
            "no parallel port and no USB adapter found (sudo modprobe parport_pc ppdev loads the parallel port "
            "drivers; a USB adapter shows here once it is plugged in)");

  // Printed as lines, each with the console's line end.
  FakePlatform platform;
  port::PrintPortList(platform.Services, devices, entries);
  EXPECT_EQ(platform.Console.Out, lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n");
}

TEST(PortList, EachAdapterIsPickedAloneBySerialOrElseByTheSocketItIsPluggedInto) {
  using port::FtdiAdapter;
  const FtdiAdapter lone{port::kFt2232hProduct, 1, 2, true, "Dual RS232-HS", "FTX", "", "1-4"};
  const FtdiAdapter twin_a{port::kFt232hProduct, 3, 12, true, "", "FT0001", "", "3-1.2"};
  const FtdiAdapter twin_b{port::kFt232hProduct, 3, 14, true, "", "FT0001", "", "3-1.3"};
  const FtdiAdapter no_serial{port::kFt232hProduct, 1, 5, false, "", "", "usb_open() failed", "1-2"};
  const FtdiAdapter nowhere{port::kFt232hProduct, 1, 6, true, "", "", "", ""};
  struct Case {
    FtdiAdapter Adapter;
    std::vector<FtdiAdapter> Plugged;
    std::string Value;
  };
  for (const Case& c : {
           Case{lone, {lone}, "ftdi:s:0x0403:0x6010:FTX"},
           // The same serial on another chip is no twin.
           Case{lone, {lone, {port::kFt232hProduct, 1, 3, true, "", "FTX", "", "1-5"}}, "ftdi:s:0x0403:0x6010:FTX"},
           Case{twin_a, {twin_a, twin_b}, "ftdi:p:3-1.2"},
           Case{twin_b, {twin_a, twin_b}, "ftdi:p:3-1.3"},
           Case{no_serial, {no_serial}, "ftdi:p:1-2"},
           Case{nowhere, {nowhere}, "ftdi:d:001/006"},
       }) {
    EXPECT_EQ(port::FtdiAdapterValue(c.Adapter, c.Plugged), c.Value);
  }
}

TEST(PortList, TwinAdaptersGetAValueEachThatAPortChoiceTakes) {
  FakeProbe probe;
  FakeGpio no_gpio;  // the machine's own GPIO chips stay out of it
  probe.Adapters = {{port::kFt232hProduct, 3, 12, true, "", "FT0001", "", "3-1.2"},
                    {port::kFt232hProduct, 3, 14, true, "", "FT0001", "", "3-1.3"}};
  std::vector<std::string> values;
  for (const port::PortEntry& entry : port::ListPorts(port::BuiltInDevices(probe, no_gpio))) {
    if (entry.Device == "ftdi") {
      values.push_back(entry.Value);
    }
  }
  EXPECT_EQ(values, (std::vector<std::string>{"ftdi:p:3-1.2", "ftdi:p:3-1.3"}));
}

TEST(PortList, AUsbPortPathIsABusADashAndPortNumbersJoinedByDots) {
  for (const char* path : {"1-1", "3-1.2", "12-4.1.7"}) {
    EXPECT_TRUE(port::IsUsbPortPath(path)) << path;
  }
  for (const char* path : {"", "1", "1-", "-1", "1-1.", "1-.1", "1-1..2", "a-1", "1-1b", "1/2"}) {
    EXPECT_FALSE(port::IsUsbPortPath(path)) << path;
  }
}

}  // namespace
}  // namespace emuload::testing
