#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emuload::port {

/// A serial port of the machine whose USB bridge is one that an Arduino
/// Uno, Nano or Pro Mini (or its cable) has.
struct SerialBridge {
  /// The node: "/dev/ttyACM0".
  std::string Node;
  /// A name of the node that survives replugging (/dev/serial/by-id/...),
  /// or empty where there is none.
  std::string Lasting;
  std::uint16_t Vendor = 0;
  std::uint16_t Product = 0;
  /// Whether this user may open it for reading and writing.
  bool MayOpen = false;

  bool operator==(const SerialBridge&) const = default;
};

/// The bridge's name ("Arduino Uno", "CH340") by its USB vendor and
/// product, where it is one of the boards' bridges.
[[nodiscard]] std::optional<std::string_view> BridgeName(std::uint16_t vendor, std::uint16_t product);

/// The machine's serial ports as the serial device looks at them: from
/// sysfs and /dev, opening none (an open resets an Arduino, and the port
/// may be a printer's or a modem's).
class SerialBridges {
 public:
  virtual ~SerialBridges() = default;
  /// The ports whose bridge `BridgeName` knows, by node.
  [[nodiscard]] virtual std::vector<SerialBridge> Find() const = 0;
};

/// The kernel's view, from `sys` (/sys) and `dev` (/dev); other roots are
/// for the tests, which build a tree of their own.
[[nodiscard]] std::unique_ptr<SerialBridges> SysfsSerialBridges(std::string sys = "/sys", std::string dev = "/dev");

}  // namespace emuload::port
