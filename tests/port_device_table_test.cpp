#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "app/usage.h"
#include "assembly/session_model.h"
#include "device_walk.h"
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

/// A new device reaches every room through its one line in a table: the
/// port choice, the opening, the port list, the usage text, the completion
/// and the window's port list.
TEST(DeviceTable, AMadeUpDeviceIsParsedOpenedListedShownAndCompletedFromItsTableLine) {
  RecordingPort recording;
  // A machine without any port: the machine's own stay out of it.
  port::DeviceTable table = port::BuiltInDevices(port::Machine{});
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
  EXPECT_EQ(none.Error().Reason, PortMustBe(table));
  EXPECT_TRUE(none.Error().Reason.ends_with(", loop or loop:N")) << none.Error().Reason;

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

  // Listed as a real port, before the simulated board (on a machine
  // without ports, the stand-ins are all else that is listed).
  const std::map<std::string, std::vector<std::string>, std::less<>> listed = {
      {"loop", {"loop:3    loop-back line 3 - may be opened now"}},
      {"sim",
       {"sim       simulated board, memory 0xFF at the start, forgotten at the end - may be opened now",
        "sim:FILE  simulated board, memory kept in FILE - may be opened now"}}};
  const std::vector<port::PortEntry> entries = port::ListPorts(table);
  EXPECT_TRUE(port::HasRealPort(entries));
  const std::vector<std::string> lines = port::PortListLines(table, entries);
  EXPECT_EQ(lines, ExpectedLines(table, listed));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), listed.at("loop").front());
  // Unplugged, it is named where the list says that no real port is found.
  device.Plugged = false;
  const std::vector<port::PortEntry> unplugged = port::ListPorts(table);
  EXPECT_FALSE(port::HasRealPort(unplugged));
  const auto of_device = [&unplugged](std::string_view name) {
    return std::count_if(unplugged.begin(), unplugged.end(),
                         [name](const port::PortEntry& entry) { return entry.Device == name; });
  };
  EXPECT_EQ(of_device("sim"), 2) << "the simulated board's two";
  EXPECT_EQ(of_device("loop"), 0);
  const std::string none_found = port::PortListLines(table, unplugged).back();
  EXPECT_EQ(none_found, NoRealPortLine(table));
  EXPECT_NE(none_found.find(", no USB adapter and no loop-back port found ("), std::string::npos) << none_found;
  EXPECT_TRUE(none_found.ends_with("; a loop-back line shows once it is plugged in)")) << none_found;

  // In the usage text, after the other real ports and before the simulated board.
  const std::string usage = app::UsageText({port::PortUsageLines(table), table.Default});
  const std::size_t loop_line = usage.find("\n  loop, loop:N   a loop-back line of the test, 1 to 9\n");
  EXPECT_NE(loop_line, std::string::npos) << usage;
  for (const std::unique_ptr<port::PortDevice>& device : table.Devices) {
    if (!device->StandIn() && device->Name() != "loop") {
      const std::size_t its_line = usage.find("  " + device->Usage().Forms);
      EXPECT_LT(its_line, loop_line) << device->Name() << " comes before the made-up device:\n" << usage;
    }
  }
  const std::size_t sim_line = usage.find("  sim, sim:FILE  the simulated board, its memory kept in FILE\n");
  EXPECT_NE(sim_line, std::string::npos) << usage;
  EXPECT_LT(loop_line, sim_line) << usage;
  EXPECT_NE(usage.find(port::PortUsageLines(table) + "EMULOAD_TRACE"), std::string::npos) << usage;

  // In the completion: its words after -port=, and its nodes.
  const std::string script = port::CompletionScript(FileText(EMULOAD_COMPLETION_TEMPLATE), table);
  EXPECT_NE(script.find("compgen -W \"" + PortWords(table) + "$(_emuload_port_nodes)\""), std::string::npos) << script;
  EXPECT_TRUE(PortWords(table).ends_with(" loop loop: "));
  std::string nodes;
  for (const std::unique_ptr<port::PortDevice>& each : table.Devices) {
    const std::string pattern = each->Name() == "ppdev" ? "/dev/parport[0-9]*" : each->Completion().NodePattern;
    if (!pattern.empty()) {
      nodes += "  compgen -G '" + pattern + "'\n";
    }
  }
  EXPECT_NE(script.find(nodes), std::string::npos) << script;
  EXPECT_NE(script.find("  compgen -G '/dev/loopback[0-9]*'\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("@PORT_"), std::string::npos) << "every mark is filled in";

  // Offered by the window, through the session model, before the simulated
  // board's own entry; unplugged, it is gone at the next look.
  device.Plugged = true;
  const assembly::PortFinder finder = assembly::PortFinder::Of(table);
  const std::vector<assembly::PortItem> items = finder.All();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0], (assembly::PortItem{"loop:3", "loop-back line 3", true, "", "", ""}));
  EXPECT_NE(std::find_if(items.begin(), items.end(),
                         [](const assembly::PortItem& item) { return item.Words == "Simulated board"; }),
            items.end());
  device.Plugged = false;
  EXPECT_EQ(finder.All(), std::vector<assembly::PortItem>(items.begin() + 1, items.end()));
  // A window's run on it is a port of the list, chosen by its value.
  assembly::Choices choices;
  choices.Port = "loop:3";
  const assembly::RequestOrReason reset = assembly::MakeRequest(assembly::WindowRun::Reset, choices, table);
  ASSERT_TRUE(reset.Request);
  EXPECT_EQ(reset.Request->Port, (assembly::PortRequest{"loop:3", false, ""}));
}

/// The usage lines of a device that the test does not pin: its forms after
/// two blanks, its descriptions from column 17 (the forms on a line of their
/// own when they reach it).
std::string UsageBlock(const port::DeviceUsage& usage) {
  constexpr std::size_t kColumn = 17;
  std::string block;
  std::string line = "  " + usage.Forms;
  for (const std::string& description : usage.Lines) {
    if (line.size() + 2 > kColumn) {
      block += line + "\n";
      line.clear();
    }
    line.resize(kColumn, ' ');
    block += line + description + "\n";
    line.clear();
  }
  return block;
}

/// The usage text's port lines come from the devices, the forms in a
/// column of their own, each device once, the real ports first.
TEST(DeviceTable, TheUsageLinesOfTheBuiltInDevicesLineUpTheirDescriptions) {
  const std::map<std::string, std::string, std::less<>> pinned = {
      {"ppdev", "  /dev/parportN  a parallel port through ppdev (the default: /dev/parport0)\n"},
      {"io", "  io, io:0xBASE  direct port I/O (root or CAP_SYS_RAWIO; default 0x378)\n"},
      {"ftdi",
       "  ftdi[@B], ftdi:DEVICE[@B]\n"
       "                 a USB adapter (FT232H, FT2232H; @B its channel B) through\n"
       "                 libftdi; DEVICE as -ports shows it (s:VID:PID:SERIAL, p:PATH)\n"},
      {"gpio",
       "  gpio, gpio:CHIP[,SIGNAL=LINE...]\n"
       "                 a GPIO chip (gpio: the Raspberry Pi's header); CHIP a path,\n"
       "                 chip name or label; SIGNAL D0-D7, STB, AFD, INIT or SLIN\n"},
      {"sim", "  sim, sim:FILE  the simulated board, its memory kept in FILE\n"},
  };
  WalkedTables walked(port::Machine{});
  for (const auto& [what, table] : walked.Tables) {
    std::string expected;
    for (const port::PortDevice* device : port::ShownOrder(table)) {
      const auto known = pinned.find(device->Name());
      expected += known != pinned.end() ? known->second : UsageBlock(device->Usage());
    }
    EXPECT_EQ(port::PortUsageLines(table), expected) << what;
    // The real ports first, the simulated board after them.
    EXPECT_LT(expected.find(pinned.at("gpio")), expected.find(pinned.at("sim"))) << what;
  }
}

}  // namespace
}  // namespace emuload::testing
