#include "port/serial_bridges.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "text/numbers.h"

namespace emuload::port {
namespace {

namespace fs = std::filesystem;

struct KnownBridge {
  std::uint16_t Vendor;
  std::uint16_t Product;
  std::string_view Name;
};

/// The bridges of the boards that the firmware is for.
constexpr std::array<KnownBridge, 6> kBridges = {{
    {0x2341, 0x0043, "Arduino Uno"},
    {0x2341, 0x0001, "Arduino Uno"},
    {0x2a03, 0x0043, "Arduino Uno"},
    {0x1a86, 0x7523, "CH340"},
    {0x0403, 0x6001, "FT232R"},
    {0x10c4, 0xea60, "CP2102"},
}};

/// The kinds of node that a USB serial bridge makes.
constexpr std::array<std::string_view, 2> kBridgeNodes = {"ttyACM", "ttyUSB"};
constexpr std::uint64_t kMostId = 0xFFFF;

std::optional<std::uint16_t> ReadId(const fs::path& file) {
  std::ifstream in(file);
  std::string word;
  if (!(in >> word)) {
    return std::nullopt;
  }
  const auto value = text::ParseUnsigned(word, text::Radix::Hex, kMostId);
  if (!value) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(*value);
}

class Sysfs final : public SerialBridges {
 public:
  Sysfs(std::string sys, std::string dev) : sys_(std::move(sys)), dev_(std::move(dev)) {}

  std::vector<SerialBridge> Find() const override {
    std::vector<SerialBridge> found;
    std::error_code error;
    const fs::path ttys = fs::path(sys_) / "class" / "tty";
    for (const fs::directory_entry& tty : fs::directory_iterator(ttys, error)) {
      const std::string name = tty.path().filename().string();
      if (std::none_of(kBridgeNodes.begin(), kBridgeNodes.end(),
                       [&](std::string_view kind) { return name.starts_with(kind); })) {
        continue;
      }
      // The USB device is the first folder above the tty's device with the ids.
      fs::path at = fs::canonical(tty.path() / "device", error);
      if (error) {
        continue;
      }
      std::optional<std::uint16_t> vendor;
      std::optional<std::uint16_t> product;
      for (; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        vendor = ReadId(at / "idVendor");
        product = ReadId(at / "idProduct");
        if (vendor && product) {
          break;
        }
      }
      if (!vendor || !product || !BridgeName(*vendor, *product)) {
        continue;
      }
      const fs::path node = fs::path(dev_) / name;
      found.push_back({node.string(), LastingName(node), *vendor, *product, ::access(node.c_str(), R_OK | W_OK) == 0});
    }
    std::sort(found.begin(), found.end(), [](const SerialBridge& a, const SerialBridge& b) { return a.Node < b.Node; });
    return found;
  }

 private:
  /// The name under /dev/serial/by-id that leads to `node`, or empty.
  std::string LastingName(const fs::path& node) const {
    std::error_code error;
    std::vector<std::string> names;
    for (const fs::directory_entry& link : fs::directory_iterator(fs::path(dev_) / "serial" / "by-id", error)) {
      std::error_code resolved;
      if (fs::canonical(link.path(), resolved) == fs::canonical(node, resolved) && !resolved) {
        names.push_back(link.path().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
  }

  std::string sys_;
  std::string dev_;
};

}  // namespace

std::optional<std::string_view> BridgeName(std::uint16_t vendor, std::uint16_t product) {
  for (const KnownBridge& bridge : kBridges) {
    if (bridge.Vendor == vendor && bridge.Product == product) {
      return bridge.Name;
    }
  }
  return std::nullopt;
}

std::unique_ptr<SerialBridges> SysfsSerialBridges(std::string sys, std::string dev) {
  return std::make_unique<Sysfs>(std::move(sys), std::move(dev));
}

}  // namespace emuload::port
