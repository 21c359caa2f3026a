#include "port/gpio_wiring.h"

#include <cerrno>
#include <optional>
#include <vector>

namespace emuload::port {
namespace {

/// The offset that `given` names on the chip: a number, or a line name that
/// exactly one line carries.
Result<unsigned> FindLine(const std::string& given, GpioSignal signal, const GpioWiring& wiring, GpioChip& chip,
                          std::vector<std::optional<GpioLineInfo>>& infos) {
  const std::string name = GpioSignalName(signal);
  if (const std::optional<unsigned> offset = GpioNumber(given)) {
    if (*offset >= wiring.Chip.Lines) {
      return Failure{GpioChipTitle(wiring) + ": " + name + "=" + given + ": the chip has lines 0 to " +
                     std::to_string(wiring.Chip.Lines - 1) + " only"};
    }
    return *offset;
  }
  std::vector<unsigned> carriers;
  for (unsigned offset = 0; offset < wiring.Chip.Lines; ++offset) {
    if (!infos[offset]) {
      Result<GpioLineInfo> info = chip.LineInfo(offset);
      if (!info) {
        return Failure{GpioChipTitle(wiring) + ": " + info.Error().Reason, info.Error().ErrorNumber};
      }
      infos[offset] = *info;
    }
    if (infos[offset]->Name == given) {
      carriers.push_back(offset);
    }
  }
  if (carriers.empty()) {
    return Failure{GpioChipTitle(wiring) + ": " + name + "=" + given + ": no line of the chip is named " + given};
  }
  if (carriers.size() > 1) {
    return Failure{GpioChipTitle(wiring) + ": " + name + "=" + given + ": lines " + std::to_string(carriers[0]) +
                   " and " + std::to_string(carriers[1]) + " both carry the name " + given +
                   "; give the line by its offset"};
  }
  return carriers.front();
}

/// Checks the wiring on the chip: two signals on one line, and a line that
/// another program or a driver holds, are refused here, before the request
/// (the kernel would drive the lines before a busy one).
Status CheckLines(const GpioWiring& wiring, GpioChip& chip) {
  for (std::size_t i = 0; i < kGpioSignals; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (wiring.Offsets[i] == wiring.Offsets[j]) {
        return Failure{GpioChipTitle(wiring) + ": " + GpioSignalName(static_cast<GpioSignal>(j)) + " and " +
                       GpioSignalName(static_cast<GpioSignal>(i)) + " are both on line " +
                       std::to_string(wiring.Offsets[i])};
      }
    }
  }
  for (std::size_t i = 0; i < kGpioSignals; ++i) {
    const Result<GpioLineInfo> info = chip.LineInfo(wiring.Offsets[i]);
    if (!info) {
      return Failure{GpioChipTitle(wiring) + ": " + info.Error().Reason, info.Error().ErrorNumber};
    }
    if (info->Used) {
      const std::string line =
          "line " + std::to_string(wiring.Offsets[i]) + (info->Name.empty() ? "" : " (" + info->Name + ")");
      return Failure{
          GpioChipTitle(wiring) + ": " + line + ", for " + GpioSignalName(static_cast<GpioSignal>(i)) +
              ", is held by " +
              (info->Consumer.empty() ? std::string("another program or a driver") : "\"" + info->Consumer + "\""),
          EBUSY};
    }
  }
  return {};
}

}  // namespace

std::string GpioChipTitle(const GpioWiring& wiring) {
  return wiring.Node + " (" + (wiring.Chip.Label.empty() ? wiring.Chip.Name : wiring.Chip.Label) + ")";
}

Result<GpioWiring> WireGpioLines(const GpioChoice& choice, const OpenedGpioChip& opened) {
  GpioWiring wiring{opened.Node, opened.Chip->Info(), kDefaultGpioWiring};
  GpioChip& chip = *opened.Chip;
  std::vector<std::optional<GpioLineInfo>> infos(wiring.Chip.Lines);
  for (std::size_t i = 0; i < kGpioSignals; ++i) {
    const auto signal = static_cast<GpioSignal>(i);
    if (!choice.Lines.at(i).empty()) {
      const Result<unsigned> offset = FindLine(choice.Lines.at(i), signal, wiring, chip, infos);
      if (!offset) {
        return offset.Error();
      }
      wiring.Offsets.at(i) = *offset;
    } else if (wiring.Offsets.at(i) >= wiring.Chip.Lines) {
      return Failure{GpioChipTitle(wiring) + ": the chip has " + std::to_string(wiring.Chip.Lines) +
                     " lines, too few for the default wiring, which puts " + GpioSignalName(signal) + " on line " +
                     std::to_string(wiring.Offsets.at(i)) + "; move it with " + GpioSignalName(signal) + "=LINE"};
    }
  }
  if (const Status checked = CheckLines(wiring, chip); !checked) {
    return checked.Error();
  }
  return wiring;
}

}  // namespace emuload::port
