#pragma once

#include <string>
#include <vector>

#include "platform/line_sink.h"
#include "port/port_probe.h"

namespace emuload::port {

/// One port that this machine offers.
struct PortEntry {
  enum class Kind { Ppdev, DirectIo, Ftdi, Simulated };
  /// The EMULOAD_PORT (or -port=) value that selects it, exactly.
  std::string Value;
  Kind Type = Kind::Ppdev;
  /// What it is: "parallel port parport0 at 0x378 through ppdev".
  std::string Description;
  /// Whether this user may open it now.
  bool MayOpen = false;
  /// What makes it openable, where it is not (may be empty).
  std::string Fix;

  bool operator==(const PortEntry&) const = default;
};

/// Every port that `probe` shows, without opening or claiming any: the
/// ppdev nodes (and ports that the kernel knows but has no node for), the
/// parallel ports that direct I/O reaches, the USB adapters (an FT2232H
/// once per channel) and the simulated board, which is always there.
[[nodiscard]] std::vector<PortEntry> ListPorts(PortProbe& probe);

/// The ports of the machine that emuload runs on.
[[nodiscard]] std::vector<PortEntry> ListPorts();

/// Whether `entries` hold a real port: a parallel port or a USB adapter.
[[nodiscard]] bool HasRealPort(const std::vector<PortEntry>& entries);

/// The list as the console shows it: one line per entry, the value first
/// (padded, so the descriptions line up), then what it is and whether this
/// user may open it now, with the fix where not; and a last line that says
/// so when there is no real port.
[[nodiscard]] std::vector<std::string> PortListLines(const std::vector<PortEntry>& entries);

/// Writes `PortListLines` of `entries` to `lines`, one line each.
void PrintPortList(platform::LineSink& lines, const std::vector<PortEntry>& entries);

}  // namespace emuload::port
