#include "port/port_choice.h"

#include <vector>

namespace emuload::port {
namespace {

/// "a, b or c".
std::string OneOf(const std::vector<std::string>& forms) {
  std::string text;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (i != 0) {
      text += i + 1 == forms.size() ? " or " : ", ";
    }
    text += forms[i];
  }
  return text;
}

}  // namespace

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
  return Failure{"the port must be empty (for " + devices.Default + "), " + OneOf(forms)};
}

}  // namespace emuload::port
