#include "port/port_list.h"

#include <algorithm>

namespace emuload::port {
namespace {

/// Between the value and the description.
constexpr std::size_t kColumnGap = 2;
constexpr const char* kNoRealPortLine =
    "no parallel port and no USB adapter found (sudo modprobe parport_pc ppdev loads the parallel port drivers; a "
    "USB adapter shows here once it is plugged in)";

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

std::vector<PortEntry> ListPorts(PortProbe& probe) { return ListPorts(BuiltInDevices(probe)); }

std::vector<PortEntry> ListPorts() { return ListPorts(TheDevices()); }

bool HasRealPort(const std::vector<PortEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const PortEntry& entry) { return !entry.StandIn; });
}

std::vector<std::string> PortListLines(const std::vector<PortEntry>& entries) {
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
    lines.emplace_back(kNoRealPortLine);
  }
  return lines;
}

void PrintPortList(platform::LineSink& lines, const std::vector<PortEntry>& entries) {
  for (const std::string& line : PortListLines(entries)) {
    lines.WriteLine(line);
  }
}

}  // namespace emuload::port
