/*
 * Offers USB adapters as a port device. Takes claims a value by its keyword, Parse checks the text
 * and packs it into an FtdiChoice, and Open unpacks that choice to open the adapter through
 * FtdiPort. List works apart from these: it asks the probe for the adapters present and describes
 * each, with a fix where it may not be opened. Without EMULOAD_HAS_FTDI, Open refuses every value,
 * while parsing and listing stay the same.
 */
#include "port/ftdi_device.h"

#include <optional>
#include <string>

#include "port/adapter_fixes.h"
#include "port/ftdi_finder.h"
#include "port/ftdi_port.h"
#include "port/port_fixes.h"
#include "port/port_value.h"

namespace emuload::port {
namespace {

constexpr std::string_view kKeyword = "ftdi";
/// The device string of an adapter by its USB port path.
constexpr std::string_view kPathPrefix = "p:";

class FtdiDevice final : public PortDevice {
 public:
  explicit FtdiDevice(PortProbe& probe) : probe_(probe) {}

  std::string_view Name() const override { return kKeyword; }
  bool Takes(std::string_view text) const override { return PortKeyword(text) == kKeyword; }
  std::vector<std::string> Forms() const override { return {"ftdi", "ftdi:DEVICE"}; }
  std::string_view Noun() const override { return "USB adapter"; }
  std::optional<std::string> WhenNoneFound() const override { return "a USB adapter shows here once it is plugged in"; }

  // Needs a text that begins with the keyword, which is cut off by length. The channel is taken
  // from the end before the device string is checked, so "ftdi:p:1-2@B" leaves ":p:1-2" with
  // channel B, and then the device "p:1-2". A bare "ftdi" passes with an empty device and the
  // channel that FtdiChoice starts with.
  Result<std::any> Parse(std::string_view text) const override {
    FtdiChoice choice;
    std::string_view rest = text.substr(kKeyword.size());
    // The last @ is the separator, so an earlier one stays part of the device string.
    const std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
      const std::string_view channel = rest.substr(at + 1);
      if (channel.size() != 1 || (channel[0] != 'A' && channel[0] != 'B')) {
        return Failure{"the channel after @ must be A or B (an FT2232H's two channels)"};
      }
      choice.Channel = channel[0];
      rest = rest.substr(0, at);
    }
    if (rest.starts_with(':')) {
      rest.remove_prefix(1);
      if (rest.empty()) {
        return Failure{"a device string must follow ftdi: (d:BUS/DEV, i:VID:PID, s:VID:PID:SERIAL, p:PATH)"};
      }
      // Only the path form is checked here; a d:, i: or s: string goes on as it was written.
      if (rest.starts_with(kPathPrefix) && !IsUsbPortPath(rest.substr(kPathPrefix.size()))) {
        return Failure{"a USB port path must follow ftdi:p: (BUS-PORT[.PORT...], as -ports shows it)"};
      }
    }
    choice.Device = rest;
    return std::any(choice);
  }

  Result<std::unique_ptr<OpenDevice>> Open(const std::string& value, const std::any& settings,
                                           const OpenContext& /*context*/) const override {
#if EMULOAD_HAS_FTDI
    (void)value;
    // The settings must hold the FtdiChoice that Parse packed.
    Result<std::unique_ptr<FtdiPort>> adapter = FtdiPort::Open(SettingsOf<FtdiChoice>(settings));
    if (!adapter) {
      return RealPortFailure(Noun(), adapter.Error());
    }
    return std::unique_ptr<OpenDevice>(std::make_unique<PlainDevice>(std::move(*adapter)));
#else
    (void)settings;
    return RealPortFailure(Noun(),
                           Failure{value + ": this emuload was built without libftdi, so without USB adapters"});
#endif
  }

  std::vector<PortEntry> List() const override {
    std::vector<PortEntry> entries;
    const std::string name(Name());
    const std::vector<FtdiAdapter> adapters = probe_.FtdiAdapters();
    for (const FtdiAdapter& adapter : adapters) {
      std::string description = "USB adapter " + FtdiChipName(adapter.Product);
      if (!adapter.Description.empty()) {
        description += " \"" + adapter.Description + "\"";
      }
      const std::string value = FtdiAdapterValue(adapter, adapters);
      // MayOpen is asked first, so an adapter that can be opened has an empty fix; the driver's
      // fix comes before the one for access rights.
      const std::string fix = adapter.MayOpen       ? std::string()
                              : adapter.OtherDriver ? AdapterDriverFix()
                                                    : AdapterAccessFix();
      // An FT2232H gives two entries that differ in value by the "@B" that Parse reads back; the
      // value without it stands for channel A.
      if (adapter.Product == kFt2232hProduct) {
        entries.push_back({value, name, description + ", channel A", adapter.MayOpen, fix});
        entries.push_back({value + "@B", name, description + ", channel B", adapter.MayOpen, fix});
      } else {
        entries.push_back({value, name, description, adapter.MayOpen, fix});
      }
    }
    return entries;
  }

  DeviceUsage Usage() const override {
    return {"ftdi[@B], ftdi:DEVICE[@B]",
            {"a USB adapter (FT232H, FT2232H; @B its channel B) through",
             "libftdi; DEVICE as -ports shows it (s:VID:PID:SERIAL, p:PATH)"}};
  }
  DeviceCompletion Completion() const override { return {{"ftdi", "ftdi:"}, {}, ""}; }
  std::optional<DevicePicture> Picture() const override {
    return DevicePicture{"USB adapter &wiring", "Wiring an FT232H to the board", "ftdi-wiring.png"};
  }

 private:
  // Held by reference, so the machine's probe must outlive this device.
  PortProbe& probe_;
};

}  // namespace

std::unique_ptr<PortDevice> MakeFtdiDevice(const Machine& machine) {
  return std::make_unique<FtdiDevice>(machine.Ports);
}

}  // namespace emuload::port
