// The port devices on Windows: the simulated board and the USB adapter,
// which an unset port means; the Linux devices refused with the reason and
// what to use; the adapters with their ftdi: values and, where libusb cannot
// open one, the fix through WinUSB; no Linux fix anywhere (the slow pass's
// notice of refused scheduling neither).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/scheduling_notice.h"
#include "port/adapter_fixes.h"
#include "port/device_table.h"
#include "port/port_choice.h"
#include "port/port_list.h"
#include "port/port_usage.h"

namespace emuload::testing {
namespace {

/// A Windows machine made up for the test: the adapters alone.
class AdaptersProbe final : public port::PortProbe {
 public:
  // A Windows machine has no ppdev nodes, no kernel parports and no direct I/O right, so these
  // queries answer with nothing, and the adapters are the one thing a test can vary.
  std::vector<std::string> PpdevNodes() override { return {}; }
  int NodeAccess(const std::string& /*node*/) override { return 0; }
  std::vector<port::KernelParport> KernelParports() override { return {}; }
  port::PortIoRight DirectIoRight() override { return port::PortIoRight::Missing; }
  std::vector<port::FtdiAdapter> FtdiAdapters() override { return Adapters; }

  // Set by the test; `FtdiAdapters` hands out a copy at each call, so the list stays as the test
  // filled it however often it is asked for.
  std::vector<port::FtdiAdapter> Adapters;
};

/// Words of Linux's fixes, which no text of the Windows devices may hold.
const std::vector<std::string> kLinuxWords = {"udev", "plugdev", "limits.d", "modprobe", "sudo", "adduser", "lp group"};

// The search is for plain substrings in the case given here. It uses EXPECT rather than ASSERT so
// that one run names every word found, each with the whole text it stands in.
void ExpectNoLinuxFix(const std::string& text) {
  for (const std::string& word : kLinuxWords) {
    EXPECT_EQ(text.find(word), std::string::npos) << word << " in: " << text;
  }
}

// A default `Machine` is enough here: parsing a port value only picks the device, and no adapter
// or board file has to exist for it.
TEST(WindowsDevices, AnUnsetPortIsTheUsbAdapterAndSimIsTheSimulatedBoard) {
  const port::DeviceTable table = port::BuiltInDevices(port::Machine{});
  EXPECT_EQ(table.Default, "ftdi");
  // Null and the empty string both count as unset. The cast gives both entries the type `const
  // char*`; a bare `nullptr` beside a string literal would leave the list without one common type.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    const Result<port::PortChoice> choice = port::ParsePortChoice(unset, table);
    // The streamed message is evaluated only when the assertion fails, so `Error()` is asked only
    // of a result that holds an error.
    ASSERT_TRUE(choice) << choice.Error().Reason;
    EXPECT_EQ(choice->Device->Name(), "ftdi");
  }
  // The last value has its prefix in capitals and a second colon from the drive letter:
  // `SIM:C:\boards\b.bin` must still be `sim` with a file, not a value cut at the wrong colon.
  for (const char* value : {"sim", "sim:board.bin", "SIM:C:\\boards\\b.bin"}) {
    const Result<port::PortChoice> choice = port::ParsePortChoice(value, table);
    ASSERT_TRUE(choice) << value << ": " << choice.Error().Reason;
    EXPECT_EQ(choice->Device->Name(), "sim") << value;
  }
  // The fullest form of a value: vendor, product, serial number and the channel after `@`. Only
  // the choice of the device is checked, not that such an adapter is plugged in.
  const Result<port::PortChoice> adapter = port::ParsePortChoice("ftdi:s:0x0403:0x6014:FT1234@B", table);
  ASSERT_TRUE(adapter) << adapter.Error().Reason;
  EXPECT_EQ(adapter->Device->Name(), "ftdi");
}

struct Refused {
  const char* Value;
  const char* Why;  ///< a part of the reason
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Refused`. Without it a case would be printed as the raw bytes of its two pointers.
void PrintTo(const Refused& c, std::ostream* os) { *os << c.Value; }

class WindowsRefusals : public ::testing::TestWithParam<Refused> {};

TEST_P(WindowsRefusals, LinuxPortsAreRefusedWithWhyAndWhatToUse) {
  const port::DeviceTable table = port::BuiltInDevices(port::Machine{});
  const Result<port::PortChoice> choice = port::ParsePortChoice(GetParam().Value, table);
  // The device's name is read only if the value was taken after all, which is when the result
  // holds a choice.
  ASSERT_FALSE(choice) << GetParam().Value << " was taken by " << choice->Device->Name();
  const std::string& reason = choice.Error().Reason;
  EXPECT_NE(reason.find(GetParam().Why), std::string::npos) << reason;
  // Whatever the cause of the refusal, the reason has to offer both devices that do work on
  // Windows.
  EXPECT_NE(reason.find("-port=ftdi"), std::string::npos) << reason;
  EXPECT_NE(reason.find("-port=sim"), std::string::npos) << reason;
  ExpectNoLinuxFix(reason);
}

// Each kind of port comes bare or with its value, and `IO:` in capitals as well, since the reason
// must not depend on how the port was spelled.
INSTANTIATE_TEST_SUITE_P(Windows, WindowsRefusals,
                         ::testing::Values(Refused{"io", "without a kernel driver"},
                                           Refused{"IO:0x378", "without a kernel driver"},
                                           Refused{"/dev/parport0", "Windows has no ppdev"},
                                           Refused{"gpio", "Linux's GPIO character device"},
                                           Refused{"gpio:gpiochip0", "Linux's GPIO character device"}));

TEST(WindowsDevices, TheUsageAndAValueOfNoDeviceNameOnlyTheBoardAndTheAdapter) {
  const port::DeviceTable table = port::BuiltInDevices(port::Machine{});
  const std::string usage = port::PortUsageLines(table);
  EXPECT_NE(usage.find("sim:FILE"), std::string::npos) << usage;
  EXPECT_NE(usage.find("ftdi"), std::string::npos) << usage;
  for (const char* linux_form : {"io:0xBASE", "/dev/parport", "gpio"}) {
    EXPECT_EQ(usage.find(linux_form), std::string::npos) << linux_form << " in:\n" << usage;
  }
  // The refused devices are in the table but have no usage to show. Were an empty line added for
  // one of them, two line ends would meet here.
  EXPECT_EQ(usage.find("\n\n"), std::string::npos) << "no empty line for the refused devices:\n" << usage;
  // `lpt1` belongs to no device, not even a refused one, so this is the general refusal. It must
  // point to `ftdi` and not bring up the `io:` form.
  const Result<port::PortChoice> none = port::ParsePortChoice("lpt1", table);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.Error().Reason.find("io:"), std::string::npos) << none.Error().Reason;
  EXPECT_NE(none.Error().Reason.find("(for ftdi)"), std::string::npos) << none.Error().Reason;
}

TEST(WindowsDevices, AdaptersAreListedWithTheirValuesAndAVendorDriverWithTheZadigFix) {
  // Three adapters for three outcomes: one that may be opened, one bound to another driver, and
  // one that simply cannot be opened. The last sets nothing but its path and so relies on the
  // defaults of the other fields.
  AdaptersProbe probe;
  port::FtdiAdapter usable;
  usable.MayOpen = true;
  usable.Serial = "FT1";
  usable.Path = "1-2";
  port::FtdiAdapter vendor_driver;
  vendor_driver.Product = port::kFt2232hProduct;
  vendor_driver.Path = "1-3";
  vendor_driver.OtherDriver = true;
  port::FtdiAdapter held;
  held.Path = "1-4";
  // Filled before the table is built, so the adapters are there whenever a device asks the probe.
  probe.Adapters = {usable, vendor_driver, held};
  const port::DeviceTable table = port::BuiltInDevices(port::Machine{.Ports = probe});
  const std::vector<port::PortEntry> entries = port::ListPorts(table);
  std::vector<std::string> values;
  values.reserve(entries.size());
  for (const port::PortEntry& entry : entries) {
    values.push_back(entry.Value);
  }
  // Three adapters make four entries. The one with a serial number is named by it (`s:`), the
  // others by their path (`p:`). The FT2232H has two channels and so appears twice, as
  // `ftdi:p:1-3` and `ftdi:p:1-3@B`. The simulated board's two forms come last.
  EXPECT_EQ(values, (std::vector<std::string>{"ftdi:s:0x0403:0x6014:FT1", "ftdi:p:1-3", "ftdi:p:1-3@B", "ftdi:p:1-4",
                                              "sim", "sim:FILE"}));
  // The comparison above does not stop the test when it fails, so the size is asserted before the
  // entries are indexed.
  ASSERT_GE(entries.size(), 4U);
  EXPECT_TRUE(entries[0].MayOpen);
  // Both channels of the one FT2232H carry the driver's fix, as the driver is what stands in the
  // way of each.
  EXPECT_EQ(entries[1].Fix, port::AdapterDriverFix());
  EXPECT_EQ(entries[2].Fix, port::AdapterDriverFix());
  // With no other driver reported, the advice is about access instead of replacing a driver.
  EXPECT_EQ(entries[3].Fix, port::AdapterAccessFix());
  for (const char* part : {"WinUSB", "Zadig", "administrator", "go back", "Device Manager"}) {
    EXPECT_NE(port::AdapterDriverFix().find(part), std::string::npos) << part;
  }
  // The lines are joined so that one search covers the whole listing and a failure prints it in
  // full.
  std::string shown;
  for (const std::string& line : port::PortListLines(table, entries)) {
    shown += line + "\n";
  }
  EXPECT_NE(shown.find("Zadig"), std::string::npos) << shown;
  ExpectNoLinuxFix(shown);
}

// Goes through the texts one by one: the scheduling notice, the usage, both fixes, the port list
// and the devices' hints. A new text for users on Windows needs a line of its own here.
TEST(WindowsDevices, NoTextOfTheWindowsBuildHoldsALinuxFix) {
  const port::DeviceTable table = port::BuiltInDevices(port::Machine{});
  ExpectNoLinuxFix(std::string(platform::SchedulingRefusedNotice()));
  // Guards against an empty notice, which would pass the check for Linux words without saying
  // anything.
  EXPECT_NE(platform::SchedulingRefusedNotice().find("slow pass may stretch"), std::string::npos);
  ExpectNoLinuxFix(port::PortUsageLines(table));
  ExpectNoLinuxFix(port::AdapterAccessFix());
  ExpectNoLinuxFix(port::AdapterDriverFix());
  std::string shown;
  for (const std::string& line : port::PortListLines(table, port::ListPorts(table))) {
    shown += line + "\n";
  }
  ExpectNoLinuxFix(shown);
  // This covers the refused devices in the table too. A device without a hint returns no value and
  // is passed over.
  for (const auto& device : table.Devices) {
    if (const std::optional<std::string> hint = device->WhenNoneFound()) {
      ExpectNoLinuxFix(*hint);
    }
  }
}

}  // namespace
}  // namespace emuload::testing
