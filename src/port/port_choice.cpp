#include "port/port_choice.h"

#include <charconv>
#include <string_view>

namespace emuload::port {
namespace {
constexpr std::string_view kSim = "sim";
constexpr std::string_view kIo = "io";
constexpr std::string_view kFtdi = "ftdi";
/// The highest base address whose three registers fit in the I/O space.
constexpr unsigned kHighestBase = 0xFFFD;
}  // namespace

Result<PortChoice> ParsePortChoice(const char* value) {
  const std::string_view text = value == nullptr ? std::string_view() : std::string_view(value);
  PortChoice choice;
  if (text.empty()) {
    choice.Path = kDefaultDevice;
    return choice;
  }
  if (text.front() == '/') {
    choice.Path = text;
    return choice;
  }
  if (text == kSim || text.starts_with("sim:")) {
    choice.Type = PortChoice::Kind::Simulated;
    if (text.size() > kSim.size()) {
      choice.Path = text.substr(kSim.size() + 1);
      if (choice.Path.empty()) {
        return Failure{"sim: needs a file name after the colon", 0};
      }
    }
    return choice;
  }
  if (text == kIo || text.starts_with("io:")) {
    choice.Type = PortChoice::Kind::DirectIo;
    choice.Base = kDefaultIoBase;
    if (text.size() > kIo.size()) {
      std::string_view number = text.substr(kIo.size() + 1);
      if (number.starts_with("0x") || number.starts_with("0X")) {
        number.remove_prefix(2);
      }
      unsigned base = 0;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), base, 16);
      if (number.empty() || error != std::errc() || end != number.data() + number.size() || base > kHighestBase) {
        return Failure{
            "io: base address " + std::string(text.substr(kIo.size() + 1)) + " is not a hexadecimal I/O address", 0};
      }
      choice.Base = base;
    }
    return choice;
  }
  if (text.starts_with(kFtdi) &&
      (text.size() == kFtdi.size() || text[kFtdi.size()] == ':' || text[kFtdi.size()] == '@')) {
    choice.Type = PortChoice::Kind::Ftdi;
    std::string_view rest = text.substr(kFtdi.size());
    const std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
      const std::string_view channel = rest.substr(at + 1);
      if (channel.size() != 1 || channel[0] < 'A' || channel[0] > 'D') {
        return Failure{"ftdi: the channel after @ must be A, B, C or D", 0};
      }
      choice.Channel = channel[0];
      rest = rest.substr(0, at);
    }
    if (rest.starts_with(':')) {
      rest.remove_prefix(1);
      if (rest.empty()) {
        return Failure{"ftdi: needs a device string after the colon (d:BUS/DEV, i:VID:PID, s:VID:PID:SERIAL)", 0};
      }
    }
    choice.Path = rest;
    return choice;
  }
  return Failure{"EMULOAD_PORT must be empty, a device path, sim, sim:PATH, io, io:0xBASE, ftdi or ftdi:DEVICE", 0};
}

}  // namespace emuload::port
