#include "port/port_usage.h"

namespace emuload::port {
namespace {

/// The forms start after two blanks, the descriptions in the column after.
constexpr std::size_t kIndent = 2;
constexpr std::size_t kDescriptionColumn = 17;
/// The least room between the forms and their description.
constexpr std::size_t kGap = 2;

}  // namespace

std::string PortUsageLines(const DeviceTable& devices) {
  std::string text;
  for (const PortDevice* device : ShownOrder(devices)) {
    const DeviceUsage usage = device->Usage();
    if (usage.Forms.empty()) {
      continue;  // a device that this system cannot have: it refuses its values
    }
    std::string line = std::string(kIndent, ' ') + usage.Forms;
    for (const std::string& description : usage.Lines) {
      if (line.size() + kGap > kDescriptionColumn) {
        text += line + "\n";
        line.clear();
      }
      line.resize(kDescriptionColumn, ' ');
      text += line + description + "\n";
      line.clear();
    }
    if (usage.Lines.empty()) {
      text += line + "\n";
    }
  }
  return text;
}

}  // namespace emuload::port
