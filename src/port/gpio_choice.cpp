/*
 * Splits the text at its commas, takes the first item as the chip if it has no equals sign, and
 * files each remaining item under the signal it names. The first item that breaks a rule ends the
 * parse with a failure. Whether the chip and the lines exist is not checked here.
 */
#include "port/gpio_choice.h"

#include <optional>
#include <vector>

namespace emuload::port {
namespace {

std::vector<std::string_view> SplitCommas(std::string_view text) {
  std::vector<std::string_view> items;
  for (;;) {
    const std::size_t comma = text.find(',');
    // With no comma left, npos makes `substr` take the rest, so the list has at least one item:
    // "a," gives "a" and an empty one.
    items.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) {
      return items;
    }
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

Result<GpioChoice> ParseGpioChoice(std::string_view after_keyword) {
  GpioChoice choice;
  if (after_keyword.empty()) {
    return choice;
  }
  if (after_keyword.front() != ':' || after_keyword.size() == 1) {
    return Failure{"a chip (a path, a chip name or a label) or SIGNAL=LINE must follow gpio:"};
  }
  std::vector<std::string_view> items = SplitCommas(after_keyword.substr(1));
  if (items.front().find('=') == std::string_view::npos) {
    choice.Chip = items.front();
    items.erase(items.begin());
    if (choice.Chip.empty()) {
      return Failure{"the chip after gpio: is empty"};
    }
  }
  for (const std::string_view item : items) {
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      return Failure{"gpio: \"" + std::string(item) + "\" is not SIGNAL=LINE (the signals: " + GpioSignalList() + ")"};
    }
    const std::string_view word = item.substr(0, equals);
    const std::string_view line = item.substr(equals + 1);
    const std::optional<GpioSignal> signal = FindGpioSignal(word);
    if (!signal) {
      return Failure{"gpio: " + std::string(word) + " is not a signal (the signals: " + GpioSignalList() + ")"};
    }
    if (line.empty()) {
      return Failure{"gpio: a line offset or a line name must follow " + std::string(word) + "="};
    }
    std::string& slot = choice.Lines.at(static_cast<std::size_t>(*signal));
    // An empty slot means not given yet, which holds because an empty line was refused above.
    if (!slot.empty()) {
      return Failure{"gpio: " + std::string(GpioSignalName(*signal)) + " is given twice"};
    }
    slot = line;
  }
  return choice;
}

}  // namespace emuload::port
