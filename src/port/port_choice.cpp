#include "port/port_choice.h"

#include <vector>

#include "text/joined_list.h"

namespace emuload::port {
std::string PortKeyword(std::string_view text) {
  std::string keyword(text.substr(0, text.find_first_of(":@")));
  for (char& c : keyword) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return keyword;
}

bool IsKeywordValue(std::string_view text, std::string_view keyword) {
  const std::string found = PortKeyword(text);
  return found == keyword && (found.size() == text.size() || text[found.size()] == ':');
}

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

}  // namespace emuload::port
