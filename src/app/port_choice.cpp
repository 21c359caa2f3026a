#include "app/port_choice.h"

#include <charconv>
#include <string_view>

namespace emuload::app {
namespace {
constexpr std::string_view kSim = "sim";
constexpr std::string_view kIo = "io";
/// The highest base address whose three registers fit in the I/O space.
constexpr unsigned kHighestBase = 0xFFFD;
}  // namespace

std::variant<PortChoice, std::string> ParsePortChoice(const char* value) {
  const std::string_view text = value == nullptr ? std::string_view() : std::string_view(value);
  PortChoice choice;
  if (text.empty()) {
    choice.path = kDefaultDevice;
    return choice;
  }
  if (text.front() == '/') {
    choice.path = text;
    return choice;
  }
  if (text == kSim || text.starts_with("sim:")) {
    choice.kind = PortChoice::Kind::Simulated;
    if (text.size() > kSim.size()) {
      choice.path = text.substr(kSim.size() + 1);
      if (choice.path.empty()) {
        return std::string("sim: needs a file name after the colon");
      }
    }
    return choice;
  }
  if (text == kIo || text.starts_with("io:")) {
    choice.kind = PortChoice::Kind::DirectIo;
    choice.base = kDefaultIoBase;
    if (text.size() > kIo.size()) {
      std::string_view number = text.substr(kIo.size() + 1);
      if (number.starts_with("0x") || number.starts_with("0X")) {
        number.remove_prefix(2);
      }
      unsigned base = 0;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), base, 16);
      if (number.empty() || error != std::errc() || end != number.data() + number.size() || base > kHighestBase) {
        return "io: base address " + std::string(text.substr(kIo.size() + 1)) + " is not a hexadecimal I/O address";
      }
      choice.base = base;
    }
    return choice;
  }
  return "EMULOAD_PORT must be empty, a device path, sim, sim:PATH, io or io:0xBASE";
}

}  // namespace emuload::app
