#include "port/port_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <utility>

#include "device_walk.h"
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

/// The devices' names of `entries`, where the test pins them, else of the
/// devices that list them.
std::vector<std::string> DevicesOf(const std::vector<port::PortEntry>& entries) {
  std::vector<std::string> kinds;
  kinds.reserve(entries.size());
  for (const port::PortEntry& entry : entries) {
    kinds.push_back(entry.Device);
  }
  return kinds;
}

/// The simulated board's lines of every port list.
const std::vector<std::string> kSimulatedLines = {
    "sim       simulated board, memory 0xFF at the start, forgotten at the end - may be opened now",
    "sim:FILE  simulated board, memory kept in FILE - may be opened now"};

TEST(PortList, NamesEveryPortWithItsValueWhetherItMayBeOpenedAndTheFix) {
  FakeProbe probe;
  probe.Nodes = {"/dev/parport0", "/dev/parport1", "/dev/parport4"};
  probe.Access = {{"/dev/parport0", 0}, {"/dev/parport1", EACCES}, {"/dev/parport4", ENXIO}};
  probe.Kernel = {
      {"parport0", 0x378, true}, {"parport1", 0xD010, true}, {"parport2", 0x278, true}, {"parport3", 0, false}};
  probe.Adapters = {{port::kFt232hProduct, 1, 4, true, "Single RS232-HS", "FT1X2Y3Z", "", "1-3"},
                    {port::kFt2232hProduct, 2, 7, false, "", "", "usb_open() failed", ""}};
  const std::string udev = port::kUdevFix;
  const std::map<std::string, std::vector<std::string>, std::less<>> pinned = {
      {kind::Ppdev,
       {"/dev/parport0                  parallel port parport0 at 0x378 through ppdev" + std::string(kMayOpen),
        "/dev/parport1                  parallel port parport1 at 0xD010 through ppdev" + Denied(port::kLpGroupFix),
        "/dev/parport4                  parallel port parport4 through ppdev" + Denied(port::kParportDriversFix),
        "/dev/parport2                  parallel port parport2 at 0x278 through ppdev, which has no node for it" +
            Denied(port::kPpdevDriverFix),
        "/dev/parport3                  parallel port parport3 through ppdev, which has no node for it" +
            Denied(port::kPpdevDriverFix)}},
      {kind::DirectIo,
       {"io:0x378                       parallel port parport0 at 0x378 by direct I/O" + Denied(port::kPortIoRightFix),
        "io:0xD010                      parallel port parport1 at 0xD010 by direct I/O" + Denied(port::kPortIoRightFix),
        "io:0x278                       parallel port parport2 at 0x278 by direct I/O" +
            Denied(port::kPortIoRightFix)}},
      {kind::Ftdi,
       {"ftdi:s:0x0403:0x6014:FT1X2Y3Z  USB adapter FT232H \"Single RS232-HS\"" + std::string(kMayOpen),
        "ftdi:d:002/007                 USB adapter FT2232H, channel A" + Denied(udev),
        "ftdi:d:002/007@B               USB adapter FT2232H, channel B" + Denied(udev)}},
      {kind::Simulated,
       {"sim                            simulated board, memory 0xFF at the start, forgotten at the end" +
            std::string(kMayOpen),
        "sim:FILE                       simulated board, memory kept in FILE" + std::string(kMayOpen)}},
      {"gpio", {}},  // the machine's GPIO chips stay out of it: it has none
  };
  WalkedTables walked(port::Machine{.Ports = probe});
  for (const auto& [what, table] : walked.Tables) {
    probe.Asked.clear();
    const std::vector<port::PortEntry> entries = port::ListPorts(table);
    EXPECT_EQ(probe.Asked, probe.Nodes) << what << ": each node's access, and nothing else, is looked at";
    EXPECT_EQ(port::PortListLines(table, entries), ExpectedLines(table, pinned)) << what;

    // Each entry is its device's: five ppdev, three direct I/O, three
    // adapter and two simulated board entries, and any other device's own.
    std::vector<std::string> kinds;
    for (const port::PortDevice* device : port::ShownOrder(table)) {
      const auto known = pinned.find(device->Name());
      kinds.insert(kinds.end(), known != pinned.end() ? known->second.size() : device->List().size(),
                   std::string(device->Name()));
    }
    EXPECT_EQ(DevicesOf(entries), kinds) << what;
    for (const auto& [device, count] : {std::pair{kind::Ppdev, 5}, std::pair{kind::DirectIo, 3},
                                        std::pair{kind::Ftdi, 3}, std::pair{kind::Simulated, 2}}) {
      EXPECT_EQ(std::count(kinds.begin(), kinds.end(), device), count) << what << ": " << device;
    }
    EXPECT_TRUE(port::HasRealPort(entries)) << what;
  }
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
    probe.Kernel = {{"parport0", 0x3BC, true}};
    probe.Right = c.Right;
    WalkedTables walked(port::Machine{.Ports = probe});
    for (const auto& [what, table] : walked.Tables) {
      const std::vector<port::PortEntry> entries = port::ListPorts(table);
      std::vector<port::PortEntry> known;
      for (const port::PortEntry& entry : entries) {
        if (entry.Device == kind::Ppdev || entry.Device == kind::DirectIo || entry.Device == kind::Simulated) {
          known.push_back(entry);
        }
      }
      ASSERT_EQ(known.size(), 4U) << what << ": the missing node, the direct I/O and the two simulated boards";
      EXPECT_EQ(known[1],
                (port::PortEntry{"io:0x3BC", "io", "parallel port parport0 at 0x3BC by direct I/O", c.MayOpen, c.Fix}))
          << what;
      std::size_t others = 0;
      for (const port::PortDevice* device : port::ShownOrder(table)) {
        if (device->Name() != kind::Ppdev && device->Name() != kind::DirectIo && device->Name() != kind::Simulated) {
          others += device->List().size();
        }
      }
      EXPECT_EQ(entries.size() - known.size(), others) << what << ": the other devices' ports, and nothing else";
    }
  }
}

TEST(PortList, AMachineWithoutAnyRealPortSaysSoPlainly) {
  FakeProbe probe;
  WalkedTables walked(port::Machine{.Ports = probe});
  for (auto& [what, table] : walked.Tables) {
    // The made-up device's machine is its line: unplugged, it has none.
    for (const std::unique_ptr<port::PortDevice>& device : table.Devices) {
      if (auto* loop = dynamic_cast<LoopDevice*>(device.get())) {
        loop->Plugged = false;
      }
    }
    const port::DeviceTable& devices = table;
    const std::vector<port::PortEntry> entries = port::ListPorts(devices);
    EXPECT_FALSE(port::HasRealPort(entries)) << what;
    const std::vector<std::string> lines = port::PortListLines(devices, entries);
    std::vector<std::string> expected = ExpectedLines(devices, {{kind::Simulated, kSimulatedLines}});
    expected.push_back(NoRealPortLine(devices));
    EXPECT_EQ(lines, expected) << what;
    EXPECT_EQ(lines.front(), kSimulatedLines[0]) << what;

    // Printed as lines, each with the console's line end.
    FakePlatform platform;
    port::PrintPortList(platform.Services, devices, entries);
    std::string printed;
    for (const std::string& line : lines) {
      printed += line + "\r\n";
    }
    EXPECT_EQ(platform.Console.Out, printed) << what;
  }
}

TEST(PortList, TwinAdaptersGetAValueEachThatAPortChoiceTakes) {
  FakeProbe probe;
  probe.Adapters = {{port::kFt232hProduct, 3, 12, true, "", "FT0001", "", "3-1.2"},
                    {port::kFt232hProduct, 3, 14, true, "", "FT0001", "", "3-1.3"}};
  std::vector<std::string> values;
  for (const port::PortEntry& entry : port::ListPorts(port::BuiltInDevices(port::Machine{.Ports = probe}))) {
    if (entry.Device == "ftdi") {
      values.push_back(entry.Value);
    }
  }
  EXPECT_EQ(values, (std::vector<std::string>{"ftdi:p:3-1.2", "ftdi:p:3-1.3"}));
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
