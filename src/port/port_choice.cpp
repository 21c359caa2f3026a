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

/// The keyword that starts `text`, up to its first ':' or '@', lowered:
/// "SIM:Board.bin" gives "sim".
std::string KeywordOf(std::string_view text) {
  std::string keyword(text.substr(0, text.find_first_of(":@")));
  for (char& c : keyword) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return keyword;
}

Result<PortChoice> ParseDirectIo(std::string_view text) {
  PortChoice choice;
  choice.Type = PortChoice::Kind::DirectIo;
  choice.Base = kDefaultIoBase;
  if (text.size() == kIo.size()) {
    return choice;
  }
  const std::string_view given = text.substr(kIo.size() + 1);
  if (given.empty()) {
    return Failure{"a base address must follow io:"};
  }
  std::string_view number = given;
  if (number.starts_with("0x") || number.starts_with("0X")) {
    number.remove_prefix(2);
  }
  unsigned base = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), base, 16);
  if (number.empty() || error != std::errc() || end != number.data() + number.size() || base > kHighestBase) {
    return Failure{"the base address " + std::string(given) + " is not a hexadecimal I/O address"};
  }
  choice.Base = base;
  return choice;
}

Result<PortChoice> ParseFtdi(std::string_view text) {
  PortChoice choice;
  choice.Type = PortChoice::Kind::Ftdi;
  std::string_view rest = text.substr(kFtdi.size());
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
      return Failure{"a device string must follow ftdi: (d:BUS/DEV, i:VID:PID, s:VID:PID:SERIAL)"};
    }
  }
  choice.Path = rest;
  return choice;
}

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
  const std::string keyword = KeywordOf(text);
  const bool colon = keyword.size() < text.size() && text[keyword.size()] == ':';
  if (keyword == kSim && (colon || keyword.size() == text.size())) {
    choice.Type = PortChoice::Kind::Simulated;
    if (colon) {
      choice.Path = text.substr(kSim.size() + 1);
      if (choice.Path.empty()) {
        return Failure{"a file name must follow sim:"};
      }
    }
    return choice;
  }
  if (keyword == kIo && (colon || keyword.size() == text.size())) {
    return ParseDirectIo(text);
  }
  if (keyword == kFtdi) {
    return ParseFtdi(text);
  }
  return Failure{"the port must be empty (for " + std::string(kDefaultDevice) +
                     "), a device path, sim, sim:PATH, io, io:0xBASE, ftdi or ftdi:DEVICE"};
}

}  // namespace emuload::port
