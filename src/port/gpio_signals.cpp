#include "port/gpio_signals.h"

#include <algorithm>

#include "link/connector.h"

namespace emuload::port {
namespace {

struct SignalNames {
  GpioSignal Signal;
  const char* Name;                         ///< as the messages write it
  std::array<std::string_view, 3> Aliases;  ///< what the port value also takes, in any letter case
};

constexpr std::array<SignalNames, kGpioSignals> kSignalNames = {{
    {GpioSignal::Mode, "nSTROBE", {"STB", "STROBE", "NSTROBE"}},
    {GpioSignal::D0, "D0", {"D0", "", ""}},
    {GpioSignal::D1, "D1", {"D1", "", ""}},
    {GpioSignal::D2, "D2", {"D2", "", ""}},
    {GpioSignal::D3, "D3", {"D3", "", ""}},
    {GpioSignal::D4, "D4", {"D4", "", ""}},
    {GpioSignal::D5, "D5", {"D5", "", ""}},
    {GpioSignal::D6, "D6", {"D6", "", ""}},
    {GpioSignal::D7, "D7", {"D7", "", ""}},
    {GpioSignal::DataStrobe, "nAUTOFD", {"AFD", "AUTOFD", "NAUTOFD"}},
    {GpioSignal::AddressStrobe, "nINIT", {"INIT", "NINIT", ""}},
    {GpioSignal::StateStrobe, "nSELECTIN", {"SLIN", "SELECTIN", "NSELECTIN"}},
}};

constexpr std::size_t Index(GpioSignal signal) { return static_cast<std::size_t>(signal); }
constexpr std::uint64_t Bit(GpioSignal signal) { return std::uint64_t{1} << Index(signal); }

constexpr std::uint64_t kDataMask = 0xFFULL << Index(GpioSignal::D0);
constexpr std::uint64_t kControlMask =
    Bit(GpioSignal::Mode) | Bit(GpioSignal::DataStrobe) | Bit(GpioSignal::AddressStrobe) | Bit(GpioSignal::StateStrobe);

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
           return upper(x) == upper(y);
         });
}

const SignalNames* FindNames(std::string_view word) {
  for (const SignalNames& names : kSignalNames) {
    for (const std::string_view alias : names.Aliases) {
      if (!alias.empty() && SameLetters(alias, word)) {
        return &names;
      }
    }
  }
  return nullptr;
}

}  // namespace

const char* GpioSignalName(GpioSignal signal) { return kSignalNames.at(Index(signal)).Name; }

std::optional<GpioSignal> FindGpioSignal(std::string_view word) {
  const SignalNames* names = FindNames(word);
  return names != nullptr ? std::optional(names->Signal) : std::nullopt;
}

std::string GpioSignalList() {
  std::string list;
  for (const SignalNames& names : kSignalNames) {
    list += (list.empty() ? "" : ", ") + std::string(names.Name);
  }
  return list;
}

bool GpioRestsHigh(GpioSignal signal) {
  return signal == GpioSignal::DataStrobe || signal == GpioSignal::AddressStrobe || signal == GpioSignal::StateStrobe;
}

GpioLineBits GpioBitsOf(link::PortRegister reg, std::uint8_t value) {
  if (reg == link::PortRegister::Data) {
    return {static_cast<std::uint64_t>(value) << Index(GpioSignal::D0), kDataMask};
  }
  const link::ControlLines lines = link::ConnectorLevels(value);
  std::uint64_t bits = 0;
  bits |= lines.nStrobe ? Bit(GpioSignal::Mode) : 0;
  bits |= lines.nAutoFd ? Bit(GpioSignal::DataStrobe) : 0;
  bits |= lines.nInit ? Bit(GpioSignal::AddressStrobe) : 0;
  bits |= lines.nSelectIn ? Bit(GpioSignal::StateStrobe) : 0;
  return {bits, kControlMask};
}

}  // namespace emuload::port
