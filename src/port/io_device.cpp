#include "port/io_device.h"

#include <optional>
#include <string>

#include "port/io_port.h"
#include "port/parport_names.h"
#include "port/port_fixes.h"
#include "port/port_value.h"
#include "text/numbers.h"

namespace emuload::port {
namespace {

constexpr std::string_view kKeyword = "io";
/// The highest base address whose three registers fit in the I/O space.
constexpr unsigned kHighestBase = 0xFFFD;

class IoDevice final : public PortDevice {
 public:
  explicit IoDevice(PortProbe& probe) : probe_(probe) {}

  std::string_view Name() const override { return kKeyword; }
  bool Takes(std::string_view text) const override { return IsKeywordValue(text, kKeyword); }
  std::vector<std::string> Forms() const override { return {"io", "io:0xBASE"}; }
  std::string_view Noun() const override { return "parallel port"; }
  /// Named with ppdev, whose drivers' hint serves both.
  std::optional<std::string> WhenNoneFound() const override { return std::string(); }
  bool NeedsBorrowedRights() const override { return true; }

  Result<std::any> Parse(std::string_view text) const override {
    IoSettings settings;
    if (text.size() == kKeyword.size()) {
      return std::any(settings);
    }
    const std::string_view given = text.substr(kKeyword.size() + 1);
    if (given.empty()) {
      return Failure{"a base address must follow io:"};
    }
    const std::optional<std::uint64_t> base = text::ParseUnsigned(given, text::Radix::HexOptional0x, kHighestBase);
    if (!base) {
      return Failure{"the base address " + std::string(given) + " is not a hexadecimal I/O address"};
    }
    settings.Base = static_cast<unsigned>(*base);
    return std::any(settings);
  }

  Result<std::unique_ptr<OpenDevice>> Open(const std::string& /*value*/, const std::any& settings,
                                           const OpenContext& context) const override {
    Result<std::unique_ptr<IoPort>> port = IoPort::Open(SettingsOf<IoSettings>(settings).Base, context.Console);
    if (!port) {
      return RealPortFailure(Noun(), port.Error());
    }
    return std::unique_ptr<OpenDevice>(std::make_unique<PlainDevice>(std::move(*port)));
  }

  std::vector<PortEntry> List() const override {
    std::vector<PortEntry> entries;
    const PortIoRight right = probe_.DirectIoRight();
    for (const KernelParport& port : probe_.KernelParports()) {
      if (!port.InIoports || port.Base == 0) {
        continue;
      }
      const char* fix = right == PortIoRight::Missing ? kPortIoRightFix : kPortIoMachineFix;
      entries.push_back({"io:" + HexText(port.Base), std::string(Name()),
                         ParportDescription(&port, port.Name) + " by direct I/O", right == PortIoRight::Granted,
                         right == PortIoRight::Granted ? std::string() : fix});
    }
    return entries;
  }

  DeviceUsage Usage() const override {
    return {"io, io:0xBASE", {"direct port I/O (root or CAP_SYS_RAWIO; default " + HexText(kDefaultIoBase) + ")"}};
  }
  DeviceCompletion Completion() const override { return {{"io", "io:"}, {}, ""}; }

 private:
  PortProbe& probe_;
};

}  // namespace

std::unique_ptr<PortDevice> MakeIoDevice(const Machine& machine) { return std::make_unique<IoDevice>(machine.Ports); }

}  // namespace emuload::port
