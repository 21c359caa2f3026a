#pragma once

// What the tests that must hold for every port device walk: the tables
// (the built-in devices, and the same with the made-up device of
// made_up_device.h), and the texts that name every device, made from a
// table with each built-in device's part pinned and any other device's
// taken from it.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes.h"
#include "made_up_device.h"
#include "port/device_table.h"

namespace emuload::testing {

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

/// What a line says after the description about whether it may be opened.
inline std::string Denied(const std::string& fix) { return " - may not be opened now: " + fix; }
inline constexpr const char* kMayOpen = " - may be opened now";

/// The lines of a port list whose known devices' lines are pinned (by the
/// device's name, each line as the built-in devices alone give it), the
/// others' made from what they list, in the order of `table`, the values
/// in one column as wide as the widest.
inline std::vector<std::string> ExpectedLines(
    const port::DeviceTable& table, const std::map<std::string, std::vector<std::string>, std::less<>>& pinned) {
  std::vector<std::pair<std::string, std::string>> rows;  // the value, what follows it
  for (const port::PortDevice* device : port::ShownOrder(table)) {
    if (const auto known = pinned.find(device->Name()); known != pinned.end()) {
      for (const std::string& line : known->second) {
        const std::string value = line.substr(0, line.find(' '));
        rows.emplace_back(value, line.substr(line.find_first_not_of(' ', value.size())));
      }
      continue;
    }
    for (const port::PortEntry& entry : device->List()) {
      rows.emplace_back(entry.Value, entry.Description + (entry.MayOpen ? std::string(kMayOpen) : Denied(entry.Fix)));
    }
  }
  std::size_t width = 0;
  for (const auto& row : rows) {
    width = std::max(width, row.first.size());
  }
  std::vector<std::string> lines;
  lines.reserve(rows.size());
  for (const auto& [value, rest] : rows) {
    std::string line = value;
    line.append(width + 2 - value.size(), ' ');
    line += rest;
    lines.push_back(std::move(line));
  }
  return lines;
}

/// "no parallel port and no USB adapter found (HINT; HINT)": the nouns and
/// hints of the built-in devices pinned, those of any other device that asks
/// to be named there taken from it.
inline std::string NoRealPortLine(const port::DeviceTable& table) {
  const std::map<std::string, std::pair<std::string, std::string>, std::less<>> pinned = {
      {"ppdev", {"parallel port", "sudo modprobe parport_pc ppdev loads the parallel port drivers"}},
      {"io", {"parallel port", ""}},
      {"ftdi", {"USB adapter", "a USB adapter shows here once it is plugged in"}},
  };
  std::vector<std::string> nouns;
  std::vector<std::string> hints;
  for (const port::PortDevice* device : port::ShownOrder(table)) {
    const auto known = pinned.find(device->Name());
    std::optional<std::pair<std::string, std::string>> named;
    if (known != pinned.end()) {
      named = known->second;
    } else if (const std::optional<std::string> hint = device->WhenNoneFound()) {
      named = {std::string(device->Noun()), *hint};
    }
    if (!named) {
      continue;
    }
    if (std::find(nouns.begin(), nouns.end(), named->first) == nouns.end()) {
      nouns.push_back(named->first);  // each kind once
    }
    if (!named->second.empty()) {
      hints.push_back(named->second);
    }
  }
  std::string line;
  for (std::size_t i = 0; i < nouns.size(); ++i) {
    line += (i == 0 ? "no " : i + 1 == nouns.size() ? " and no " : ", no ") + nouns[i];
  }
  line += " found (";
  for (std::size_t i = 0; i < hints.size(); ++i) {
    line += (i == 0 ? "" : "; ") + hints[i];
  }
  return line + ")";
}

}  // namespace emuload::testing
