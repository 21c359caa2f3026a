#include "port/port_list.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "text/joined_list.h"

namespace emuload::port {
namespace {

/// Between the value and the description.
constexpr std::size_t kColumnGap = 2;
constexpr std::string_view kHintSeparator = "; ";

/// "no parallel port and no USB adapter found (HINT; HINT)": each device
/// that asks to be named when no real port is found, by its noun (each
/// noun once), with what makes one show; nothing when none asks.
std::optional<std::string> NoRealPortLine(const DeviceTable& devices) {
  std::vector<std::string_view> nouns;
  std::vector<std::string> hints;
  for (const PortDevice* device : ShownOrder(devices)) {
    std::optional<std::string> hint = device->WhenNoneFound();
    if (!hint) {
      continue;
    }
    if (std::find(nouns.begin(), nouns.end(), device->Noun()) == nouns.end()) {
      nouns.push_back(device->Noun());
    }
    if (!hint->empty()) {
      hints.push_back(std::move(*hint));
    }
  }
  if (nouns.empty()) {
    return std::nullopt;
  }
  std::string line = text::JoinedList(nouns, ", ", " and ", "no ") + " found";
  if (!hints.empty()) {
    line += " (" + text::JoinedList(hints, kHintSeparator, kHintSeparator) + ")";
  }
  return line;
}

}  // namespace

std::vector<PortEntry> ListPorts(const DeviceTable& devices) {
  std::vector<PortEntry> entries;
  for (const PortDevice* device : ShownOrder(devices)) {
    for (PortEntry& entry : device->List()) {
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

std::vector<PortEntry> ListPorts() { return ListPorts(TheDevices()); }

bool HasRealPort(const std::vector<PortEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const PortEntry& entry) { return !entry.StandIn; });
}

std::vector<std::string> PortListLines(const DeviceTable& devices, const std::vector<PortEntry>& entries) {
  std::size_t width = 0;
  for (const PortEntry& entry : entries) {
    width = std::max(width, entry.Value.size());
  }
  std::vector<std::string> lines;
  for (const PortEntry& entry : entries) {
    std::string line = entry.Value + std::string(width - entry.Value.size() + kColumnGap, ' ') + entry.Description;
    if (entry.MayOpen) {
      line += " - may be opened now";
    } else {
      line += " - may not be opened now";
      if (!entry.Fix.empty()) {
        line += ": " + entry.Fix;
      }
    }
    lines.push_back(std::move(line));
  }
  if (!HasRealPort(entries)) {
    if (std::optional<std::string> none_found = NoRealPortLine(devices)) {
      lines.push_back(std::move(*none_found));
    }
  }
  return lines;
}

void PrintPortList(platform::LineSink& lines, const DeviceTable& devices, const std::vector<PortEntry>& entries) {
  for (const std::string& line : PortListLines(devices, entries)) {
    lines.WriteLine(line);
  }
}

}  // namespace emuload::port
