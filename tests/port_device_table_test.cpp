#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/usage.h"
#include "fake_gpio.h"
#include "fakes.h"
#include "port/device_ports.h"
#include "port/device_table.h"
#include "port/port_choice.h"
#include "port/port_completion.h"
#include "port/port_list.h"
#include "port/port_usage.h"

namespace emuload::testing {
namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A machine without any port.
class NoPorts final : public port::PortProbe {
 public:
  std::vector<std::string> PpdevNodes() override { return {}; }
  int NodeAccess(const std::string& /*node*/) override { return ENOENT; }
  std::vector<port::KernelParport> KernelParports() override { return {}; }
  port::PortIoRight DirectIoRight() override { return port::PortIoRight::Missing; }
  std::vector<port::FtdiAdapter> FtdiAdapters() override { return {}; }
};

/// The port of the made-up device: the test's recording port, lent.
class LentPort final : public link::Port {
 public:
  explicit LentPort(link::Port& port) : port_(port) {}
  void Write(link::PortRegister reg, std::uint8_t value) override { port_.Write(reg, value); }

 private:
  link::Port& port_;
};

struct LoopSettings {
  int Line = 1;
};

/// A device made up for the test, in the way a new device is written:
/// "loop" or "loop:N" (N from 1 to 9), each line a recording port.
class LoopDevice final : public port::PortDevice {
 public:
  explicit LoopDevice(RecordingPort& port) : port_(port) {}
  std::string_view Name() const override { return "loop"; }
  bool Takes(std::string_view text) const override { return port::IsKeywordValue(text, "loop"); }
  Result<std::any> Parse(std::string_view text) const override {
    LoopSettings settings;
    if (text.size() > 4) {
      if (text.size() != 6 || text[5] < '1' || text[5] > '9') {
        return Failure{"the line after loop: must be 1 to 9"};
      }
      settings.Line = text[5] - '0';
    }
    return std::any(settings);
  }
  std::vector<std::string> Forms() const override { return {"loop", "loop:N"}; }
  std::string_view Noun() const override { return "loop-back port"; }
  Result<std::unique_ptr<port::OpenDevice>> Open(const std::string& value, const std::any& settings,
                                                 const port::OpenContext& /*context*/) const override {
    if (port::SettingsOf<LoopSettings>(settings).Line == 9) {
      return port::RealPortFailure(Noun(), Failure{value + ": line 9 is out of order"});
    }
    ++Opened;
    return std::unique_ptr<port::OpenDevice>(std::make_unique<port::PlainDevice>(std::make_unique<LentPort>(port_)));
  }
  std::optional<std::string> WhenNoneFound() const override { return "a loop-back line shows once it is plugged in"; }
  std::vector<port::PortEntry> List() const override {
    if (!Plugged) {
      return {};
    }
    return {{"loop:3", "loop", "loop-back line 3", true, ""}};
  }
  port::DeviceUsage Usage() const override { return {"loop, loop:N", {"a loop-back line of the test, 1 to 9"}}; }
  port::DeviceCompletion Completion() const override { return {{"loop", "loop:"}, {}, "/dev/loopback[0-9]*"}; }

  mutable int Opened = 0;
  bool Plugged = true;

 private:
  RecordingPort& port_;
};

/// A new device reaches every room through its one line in a table: the
/// port choice, the opening, the port list, the usage text and the completion.
TEST(DeviceTable, AMadeUpDeviceIsParsedOpenedListedShownAndCompletedFromItsTableLine) {
  NoPorts machine;
  FakeGpio no_gpio;  // the machine's own GPIO chips stay out of it
  RecordingPort recording;
  port::DeviceTable table = port::BuiltInDevices(machine, no_gpio);
  auto loop = std::make_unique<LoopDevice>(recording);
  LoopDevice& device = *loop;
  table.Devices.push_back(std::move(loop));

  const Result<port::PortChoice> choice = port::ParsePortChoice("LOOP:3", table);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->Device, &device);
  EXPECT_EQ(port::SettingsOf<LoopSettings>(choice->Settings).Line, 3);
  const Result<port::PortChoice> wrong = port::ParsePortChoice("loop:0", table);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.Error().Reason, "the line after loop: must be 1 to 9");
  const Result<port::PortChoice> none = port::ParsePortChoice("bogus", table);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.Error().Reason,
            "the port must be empty (for /dev/parport0), a device path, sim, sim:PATH, io, io:0xBASE, ftdi, "
            "ftdi:DEVICE, gpio, gpio:CHIP, loop or loop:N");

  // Opened on the recording port, through the same source as every device.
  FakeClock clock;
  FakeConsole console;
  port::DevicePorts ports({"loop:3", nullptr, std::nullopt}, clock, console, table);
  const Result<link::Port*> opened = ports.OpenPort();
  ASSERT_TRUE(opened);
  (*opened)->Write(link::PortRegister::Control, 0x05);
  EXPECT_EQ(ports.Finish(0), 0);
  EXPECT_EQ(device.Opened, 1);
  ASSERT_EQ(recording.Writes.size(), 1U);
  EXPECT_EQ(recording.Writes[0].Value, 0x05);
  port::DevicePorts broken({"loop:9", nullptr, std::nullopt}, clock, console, table);
  const Result<link::Port*> refused = broken.OpenPort();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Error().Reason, "cannot open loop-back port loop:9: line 9 is out of order");
  EXPECT_EQ(refused.Error().Advice,
            "-port=sim (or EMULOAD_PORT=sim) selects the simulated board instead of a real port");
  EXPECT_EQ(broken.Finish(1), 1);

  // Listed as a real port, before the simulated board.
  const std::vector<port::PortEntry> entries = port::ListPorts(table);
  EXPECT_TRUE(port::HasRealPort(entries));
  EXPECT_EQ(port::PortListLines(table, entries),
            (std::vector<std::string>{
                "loop:3    loop-back line 3 - may be opened now",
                "sim       simulated board, memory 0xFF at the start, forgotten at the end - may be opened now",
                "sim:FILE  simulated board, memory kept in FILE - may be opened now"}));
  // Unplugged, it is named where the list says that no real port is found.
  device.Plugged = false;
  const std::vector<port::PortEntry> unplugged = port::ListPorts(table);
  EXPECT_FALSE(port::HasRealPort(unplugged));
  ASSERT_EQ(unplugged.size(), 2U) << "the simulated board's two";
  EXPECT_EQ(port::PortListLines(table, unplugged).back(),
            "no parallel port, no USB adapter and no loop-back port found (sudo modprobe parport_pc ppdev loads the "
            "parallel port drivers; a USB adapter shows here once it is plugged in; a loop-back line shows once it "
            "is plugged in)");

  // In the usage text, after the other real ports and before the simulated board.
  const std::string usage = app::UsageText({port::PortUsageLines(table), table.Default});
  EXPECT_NE(usage.find("chip name or label; SIGNAL D0-D7, STB, AFD, INIT or SLIN\n"
                       "  loop, loop:N   a loop-back line of the test, 1 to 9\n"
                       "  sim, sim:FILE  the simulated board, its memory kept in FILE\n"
                       "EMULOAD_TRACE"),
            std::string::npos)
      << usage;

  // In the completion: its words after -port=, and its nodes.
  const std::string script = port::CompletionScript(FileText(EMULOAD_COMPLETION_TEMPLATE), table);
  EXPECT_NE(script.find(R"x(compgen -W "sim sim: io io: ftdi ftdi: gpio gpio: loop loop: $(_emuload_port_nodes)")x"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("  compgen -G '/dev/parport[0-9]*'\n  compgen -G '/dev/loopback[0-9]*'\n"), std::string::npos)
      << script;
  EXPECT_EQ(script.find("@PORT_"), std::string::npos) << "every mark is filled in";
}

/// The usage text's port lines come from the devices, the forms in a
/// column of their own, each device once.
TEST(DeviceTable, TheUsageLinesOfTheBuiltInDevicesLineUpTheirDescriptions) {
  NoPorts machine;
  FakeGpio no_gpio;  // the machine's own GPIO chips stay out of it
  EXPECT_EQ(port::PortUsageLines(port::BuiltInDevices(machine, no_gpio)),
            "  /dev/parportN  a parallel port through ppdev (the default: /dev/parport0)\n"
            "  io, io:0xBASE  direct port I/O (root or CAP_SYS_RAWIO; default 0x378)\n"
            "  ftdi[@B], ftdi:DEVICE[@B]\n"
            "                 a USB adapter (FT232H, FT2232H; @B its channel B) through\n"
            "                 libftdi; DEVICE as -ports shows it (s:VID:PID:SERIAL, p:PATH)\n"
            "  gpio, gpio:CHIP[,SIGNAL=LINE...]\n"
            "                 a GPIO chip (gpio: the Raspberry Pi's header); CHIP a path,\n"
            "                 chip name or label; SIGNAL D0-D7, STB, AFD, INIT or SLIN\n"
            "  sim, sim:FILE  the simulated board, its memory kept in FILE\n");
}

}  // namespace
}  // namespace emuload::testing
