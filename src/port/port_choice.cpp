#include "port/port_choice.h"

#include <vector>

#include "text/joined_list.h"

namespace emuload::port {

Result<PortChoice> ParsePortChoice(const char* value, const DeviceTable& devices) {
  std::string_view text = value == nullptr ? std::string_view() : std::string_view(value);
  if (text.empty()) {
    text = devices.Default;
  }
  std::vector<std::string> forms;
  for (const std::unique_ptr<PortDevice>& device : devices.Devices) {
    if (device->Takes(text)) {
      Result<std::any> settings = device->Parse(text);
      if (!settings) {
        return settings.Error();
      }
      return PortChoice{device.get(), std::move(*settings)};
    }
    for (std::string& form : device->Forms()) {
      forms.push_back(std::move(form));
    }
  }
  return Failure{"the port must be empty (for " + devices.Default + "), " + text::JoinedList(forms, ", ", " or ")};
}

std::optional<PortChoice> OwnEntryChoice(std::string_view name, const std::string& setting,
                                         const DeviceTable& devices) {
  for (const std::unique_ptr<PortDevice>& device : devices.Devices) {
    if (device->Name() == name && device->OwnWindowEntry()) {
      return PortChoice{device.get(), device->EntrySettings(setting)};
    }
  }
  return std::nullopt;
}

}  // namespace emuload::port
