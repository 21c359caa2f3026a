/*
 * Builds the port list's entry for each GPIO chip, in the order of the nodes. The chips are first
 * opened and kept open together, since whether a label names exactly one of them is known only
 * once the others are open too. Each opened chip is then checked against the default wiring, and
 * the outcome decides its description and the advice that goes with it.
 */
#include "port/gpio_list.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "port/gpio_chip_lookup.h"
#include "port/gpio_choice.h"

namespace emuload::port {

std::vector<PortEntry> ListGpioPorts(GpioSystem& system) {
  struct Seen {
    std::string Node;
    Result<std::unique_ptr<GpioChip>> Chip;
  };
  std::vector<Seen> chips;
  for (const std::string& node : system.ChipNodes()) {
    chips.push_back({node, system.OpenChip(node)});
  }
  std::vector<PortEntry> entries;
  for (Seen& seen : chips) {
    if (!seen.Chip) {
      const int error = seen.Chip.Error().ErrorNumber;
      const bool rights = error == EACCES || error == EPERM;
      // Without an open chip the label is unknown, so the entry names the node.
      entries.push_back({"gpio:" + seen.Node, std::string(kGpioKeyword), "GPIO chip " + GpioNodeName(seen.Node), false,
                         rights ? std::string(kGpioRightsFix) : seen.Chip.Error().Reason});
      continue;
    }
    GpioChip& chip = **seen.Chip;
    const GpioChipInfo info = chip.Info();
    // The count includes the chip itself, so 1 means that no other opened chip shares the label;
    // with 2, both are listed by node.
    const bool unique = !info.Label.empty() && std::count_if(chips.begin(), chips.end(), [&info](const Seen& other) {
                                                 return other.Chip && (*other.Chip)->Info().Label == info.Label;
                                               }) == 1;
    std::string description = "GPIO chip " + info.Name + " \"" + info.Label + "\", " + std::to_string(info.Lines) +
                              " lines" + (IsGpioHeaderLabel(info.Label) ? " (the Raspberry Pi's header)" : "");
    std::string held;
    bool too_few = false;
    for (std::size_t i = 0; i < kGpioSignals; ++i) {
      const unsigned offset = kDefaultGpioWiring.at(i);
      // Offsets start at 0: a chip with 4 lines ends at offset 3, and offset 4 is already too far.
      if (offset >= info.Lines) {
        too_few = true;
        continue;
      }
      const Result<GpioLineInfo> line = chip.LineInfo(offset);
      if (line && line->Used) {
        held += (held.empty() ? "" : ", ") + std::to_string(offset) +
                (line->Consumer.empty() ? std::string() : " by \"" + line->Consumer + "\"");
      }
    }
    std::string fix;
    // Missing lines outrank held ones, as freeing lines would not add any.
    if (too_few) {
      description += ", too few lines for the default wiring";
      fix = "move the signals to its lines with SIGNAL=LINE";
    } else if (!held.empty()) {
      description += ", default lines held: " + held;
      fix = "free the lines, or move the signals with SIGNAL=LINE";
    } else {
      description += ", default lines free";
    }
    entries.push_back(
        {"gpio:" + (unique ? info.Label : seen.Node), std::string(kGpioKeyword), description, fix.empty(), fix});
  }
  return entries;
}

}  // namespace emuload::port
