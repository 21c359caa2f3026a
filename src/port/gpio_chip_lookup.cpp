/*
 * Turns the chip part of a port value into one open chip, or into a failure that says why not.
 * Text that starts with a slash is opened as it stands; other text is compared with the node names
 * first and after that with the labels, for which the nodes have to be opened one by one. Empty
 * text goes straight to the labels. The label search succeeds on exactly one match, because
 * several chips can carry the same label.
 */
#include "port/gpio_chip_lookup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

namespace emuload::port {
namespace {

/// The labels of the Raspberry Pi's header chips: the BCM2835 to BCM2837
/// (Pi 0-3), the BCM2711 (Pi 4) and the RP1 (Pi 5), whose chip number
/// changed across kernel versions.
constexpr std::array<std::string_view, 3> kHeaderLabels = {"pinctrl-bcm2835", "pinctrl-bcm2711", "pinctrl-rp1"};

std::string HeaderLabelList() {
  std::string list;
  for (const std::string_view label : kHeaderLabels) {
    list += (list.empty() ? "" : ", ") + std::string(label);
  }
  return list;
}

/// The chips whose label passes `wanted`; a node that cannot be opened is
/// remembered in `unreadable` (the first one).
std::vector<OpenedGpioChip> ChipsLabelled(GpioSystem& system, const std::function<bool(std::string_view)>& wanted,
                                          std::optional<Failure>& unreadable) {
  std::vector<OpenedGpioChip> found;
  for (const std::string& node : system.ChipNodes()) {
    Result<std::unique_ptr<GpioChip>> chip = system.OpenChip(node);
    if (!chip) {
      if (!unreadable) {
        unreadable = chip.Error();
      }
      // One node that fails to open must not end the search, since the wanted chip may sit at a
      // later one.
      continue;
    }
    // The label is a view into the temporary that `Info` returns, so `wanted` may use it only
    // during this call.
    if (wanted((*chip)->Info().Label)) {
      found.push_back({node, std::move(*chip)});
    }
  }
  return found;
}

std::string NodesOf(const std::vector<OpenedGpioChip>& chips) {
  std::string nodes;
  for (const OpenedGpioChip& chip : chips) {
    nodes += (nodes.empty() ? "" : ", ") + chip.Node;
  }
  return nodes;
}

}  // namespace

bool IsGpioHeaderLabel(std::string_view label) {
  return std::find(kHeaderLabels.begin(), kHeaderLabels.end(), label) != kHeaderLabels.end();
}

// Without a slash `rfind` gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
std::string GpioNodeName(const std::string& node) { return node.substr(node.rfind('/') + 1); }

Failure GpioNodeFailure(const Failure& failure) {
  Failure with_fix = failure;
  if (failure.ErrorNumber == EACCES || failure.ErrorNumber == EPERM) {
    with_fix.Reason += " (" + std::string(kGpioRightsFix) + ")";
  }
  return with_fix;
}

Result<OpenedGpioChip> FindGpioChip(const std::string& given, GpioSystem& system) {
  if (given.starts_with('/')) {
    Result<std::unique_ptr<GpioChip>> chip = system.OpenChip(given);
    if (!chip) {
      return GpioNodeFailure(chip.Error());
    }
    return OpenedGpioChip{given, std::move(*chip)};
  }
  const std::vector<std::string> nodes = system.ChipNodes();
  if (!given.empty()) {
    for (const std::string& node : nodes) {
      // A match on the node name settles the choice: if this open fails, the labels are not tried.
      if (GpioNodeName(node) == given) {
        Result<std::unique_ptr<GpioChip>> chip = system.OpenChip(node);
        if (!chip) {
          return GpioNodeFailure(chip.Error());
        }
        return OpenedGpioChip{node, std::move(*chip)};
      }
    }
  }
  std::optional<Failure> unreadable;
  const auto wanted = [&given](std::string_view label) {
    return given.empty() ? IsGpioHeaderLabel(label) : label == given;
  };
  std::vector<OpenedGpioChip> found = ChipsLabelled(system, wanted, unreadable);
  const std::string what = given.empty() ? "the Raspberry Pi's header chip (" + HeaderLabelList() + ")" : given;
  if (found.size() > 1) {
    return Failure{what + ": " + std::to_string(found.size()) + " chips carry " +
                   (given.empty() ? "such a label" : "this label") + " (" + NodesOf(found) +
                   "); name one by its path, -port=gpio:" + found.front().Node};
  }
  if (found.empty()) {
    std::string reason = what + ": no such GPIO chip";
    // The label that could not be read may be the wanted one, so the first open failure and its
    // error number are reported instead of ENODEV.
    if (unreadable) {
      reason += "; " + GpioNodeFailure(*unreadable).Reason;
      return Failure{reason, unreadable->ErrorNumber};
    }
    return Failure{reason + (nodes.empty() ? " (this machine has none)" : " (emuload -ports lists the chips)"), ENODEV};
  }
  return std::move(found.front());
}

}  // namespace emuload::port
