#pragma once

// A port device made up for the tests, written as a new device is, and the
// tables that the tests which must hold for every device walk: the
// built-in devices, and the same with this one added.

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes.h"
#include "port/device_table.h"
#include "port/port_device.h"
#include "port/port_value.h"

namespace emuload::testing {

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
  /// Whether its line is there: only then does it list it.
  bool Plugged = true;

 private:
  RecordingPort& port_;
};

/// The built-in devices on `machine`, with the made-up device after them
/// when `port` is given.
inline port::DeviceTable WalkedTable(const port::Machine& machine, RecordingPort* port) {
  port::DeviceTable table = port::BuiltInDevices(machine);
  if (port != nullptr) {
    table.Devices.push_back(std::make_unique<LoopDevice>(*port));
  }
  return table;
}

/// The tables that a test for every device walks, with what each is.
struct WalkedTables {
  RecordingPort Loop;
  std::vector<std::pair<std::string, port::DeviceTable>> Tables;
  explicit WalkedTables(const port::Machine& machine) {
    Tables.emplace_back("the built-in devices", WalkedTable(machine, nullptr));
    Tables.emplace_back("the built-in devices and a made-up one", WalkedTable(machine, &Loop));
  }
};

/// "the port must be empty (for /dev/parport0), a device path, sim, ...":
/// the refusal of a port value that no device of `table` takes, the forms
/// of the built-in devices pinned, those of any other taken from it.
inline std::string PortMustBe(const port::DeviceTable& table) {
  const std::map<std::string, std::vector<std::string>, std::less<>> pinned = {
      {"ppdev", {"a device path"}},      {"sim", {"sim", "sim:PATH"}},    {"io", {"io", "io:0xBASE"}},
      {"ftdi", {"ftdi", "ftdi:DEVICE"}}, {"gpio", {"gpio", "gpio:CHIP"}},
  };
  std::vector<std::string> forms;
  for (const std::unique_ptr<port::PortDevice>& device : table.Devices) {
    const auto known = pinned.find(device->Name());
    const std::vector<std::string> own = known != pinned.end() ? known->second : device->Forms();
    forms.insert(forms.end(), own.begin(), own.end());
  }
  std::string text = "the port must be empty (for /dev/parport0), ";
  for (std::size_t i = 0; i < forms.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == forms.size() ? " or " : ", ") + forms[i];
  }
  return text;
}

/// The words that the completion offers after -port=, each device's in the
/// order of `table`: the built-in devices' pinned, any other's its own.
inline std::string PortWords(const port::DeviceTable& table) {
  const std::map<std::string, std::string, std::less<>> pinned = {
      {"ppdev", ""}, {"sim", "sim sim: "}, {"io", "io io: "}, {"ftdi", "ftdi ftdi: "}, {"gpio", "gpio gpio: "}};
  std::string words;
  for (const std::unique_ptr<port::PortDevice>& device : table.Devices) {
    const auto known = pinned.find(device->Name());
    if (known != pinned.end()) {
      words += known->second;
      continue;
    }
    for (const std::string& word : device->Completion().Words) {
      words += word + " ";
    }
  }
  return words;
}

}  // namespace emuload::testing
