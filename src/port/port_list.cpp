#include "port/port_list.h"

#include <algorithm>
#include <cstdio>

#include "port/port_fixes.h"
#include "port/system_probe.h"

namespace emuload::port {
namespace {

/// Between the value and the description.
constexpr std::size_t kColumnGap = 2;
constexpr const char* kNoRealPortLine =
    "no parallel port and no USB adapter found (sudo modprobe parport_pc ppdev loads the parallel port drivers; a "
    "USB adapter shows here once it is plugged in)";

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

const KernelParport* FindPort(const std::vector<KernelParport>& ports, const std::string& name) {
  const auto found =
      std::find_if(ports.begin(), ports.end(), [&name](const KernelParport& p) { return p.Name == name; });
  return found == ports.end() ? nullptr : &*found;
}

/// "parport0" for the node "/dev/parport0".
std::string NodeName(const std::string& node) { return node.substr(node.rfind('/') + 1); }

std::string PortWithBase(const KernelParport* port, const std::string& name) {
  return "parallel port " + name + (port != nullptr && port->Base != 0 ? " at " + Hex(port->Base) : "");
}

void AddParallelPorts(PortProbe& probe, std::vector<PortEntry>& entries) {
  const std::vector<KernelParport> ports = probe.KernelParports();
  const std::vector<std::string> nodes = probe.PpdevNodes();
  for (const std::string& node : nodes) {
    const std::string name = NodeName(node);
    const int error = probe.NodeAccess(node);
    entries.push_back({node, PortEntry::Kind::Ppdev, PortWithBase(FindPort(ports, name), name) + " through ppdev",
                       error == 0, error == 0 ? std::string() : PpdevFix(error)});
  }
  // A port that the kernel knows, but whose node is missing: ppdev is not loaded.
  for (const KernelParport& port : ports) {
    const bool has_node = std::any_of(nodes.begin(), nodes.end(),
                                      [&port](const std::string& node) { return NodeName(node) == port.Name; });
    if (!has_node) {
      entries.push_back({"/dev/" + port.Name, PortEntry::Kind::Ppdev,
                         PortWithBase(&port, port.Name) + " through ppdev, which has no node for it", false,
                         kPpdevDriverFix});
    }
  }
  const PortIoRight right = probe.DirectIoRight();
  for (const KernelParport& port : ports) {
    if (!port.InIoports || port.Base == 0) {
      continue;
    }
    const char* fix = right == PortIoRight::Missing ? kPortIoRightFix : kPortIoMachineFix;
    entries.push_back({"io:" + Hex(port.Base), PortEntry::Kind::DirectIo,
                       PortWithBase(&port, port.Name) + " by direct I/O", right == PortIoRight::Granted,
                       right == PortIoRight::Granted ? std::string() : fix});
  }
}

void AddAdapters(PortProbe& probe, std::vector<PortEntry>& entries) {
  for (const FtdiAdapter& adapter : probe.FtdiAdapters()) {
    std::string description = "USB adapter " + FtdiChipName(adapter.Product);
    if (!adapter.Description.empty()) {
      description += " \"" + adapter.Description + "\"";
    }
    const std::string value = FtdiAdapterValue(adapter);
    const std::string fix = adapter.MayOpen ? std::string() : kUdevFix;
    if (adapter.Product == kFt2232hProduct) {
      entries.push_back({value, PortEntry::Kind::Ftdi, description + ", channel A", adapter.MayOpen, fix});
      entries.push_back({value + "@B", PortEntry::Kind::Ftdi, description + ", channel B", adapter.MayOpen, fix});
    } else {
      entries.push_back({value, PortEntry::Kind::Ftdi, description, adapter.MayOpen, fix});
    }
  }
}

}  // namespace

std::vector<PortEntry> ListPorts(PortProbe& probe) {
  std::vector<PortEntry> entries;
  AddParallelPorts(probe, entries);
  AddAdapters(probe, entries);
  entries.push_back(
      {"sim", PortEntry::Kind::Simulated, "simulated board, memory 0xFF at the start, forgotten at the end", true, {}});
  entries.push_back({"sim:FILE", PortEntry::Kind::Simulated, "simulated board, memory kept in FILE", true, {}});
  return entries;
}

std::vector<PortEntry> ListPorts() {
  SystemProbe probe;
  return ListPorts(probe);
}

bool HasRealPort(const std::vector<PortEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(),
                     [](const PortEntry& entry) { return entry.Type != PortEntry::Kind::Simulated; });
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
