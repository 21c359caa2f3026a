#include "port/ioports.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>

#include "text/numbers.h"
#include "text/trim.h"

namespace emuload::port {
namespace {

/// Registers from the base address: data, status, control.
constexpr unsigned kRegisterCount = 3;
/// The PC's standard parallel port bases.
constexpr std::array<unsigned, 3> kStandardBases = {0x378, 0x278, 0x3BC};
/// What /proc/ioports calls the ranges of parallel ports.
constexpr std::string_view kParportName = "parport";
/// What stands around the fields of a line of /proc/ioports.
constexpr std::string_view kBlanks = " \t";

/// One line of /proc/ioports, "  0378-037a : parport0": the range, in
/// hexadecimal digits, and the name after the colon; nothing for a line of
/// another shape.
std::optional<IoRange> IoportsLine(std::string_view line) {
  const std::size_t dash = line.find('-');
  const std::size_t colon = line.find(':', dash);
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  constexpr std::uint64_t kHighest = std::numeric_limits<unsigned>::max();
  const std::optional<std::uint64_t> first =
      text::ParseUnsigned(text::TrimBlanks(line.substr(0, dash)), text::Radix::Hex, kHighest);
  const std::optional<std::uint64_t> last =
      text::ParseUnsigned(text::TrimBlanks(line.substr(dash + 1, colon - dash - 1)), text::Radix::Hex, kHighest);
  if (!first || !last) {
    return std::nullopt;
  }
  const std::string_view name = line.substr(colon + 1);
  return IoRange{std::string(name.substr(std::min(name.size(), name.find_first_not_of(kBlanks)))),
                 static_cast<unsigned>(*first), static_cast<unsigned>(*last)};
}

}  // namespace

std::vector<IoRange> ParallelPortRanges(std::string_view ioports) {
  std::vector<IoRange> ranges;
  std::istringstream lines{std::string(ioports)};
  std::string line;
  while (std::getline(lines, line)) {
    if (std::optional<IoRange> range = IoportsLine(line); range && range->Name.starts_with(kParportName)) {
      ranges.push_back(std::move(*range));
    }
  }
  return ranges;
}

bool IsParallelPortBase(unsigned base, std::string_view ioports) {
  for (const unsigned standard : kStandardBases) {
    if (base == standard) {
      return true;
    }
  }
  for (const IoRange& range : ParallelPortRanges(ioports)) {
    if (range.First != 0 && base >= range.First && base + kRegisterCount - 1 <= range.Last) {
      return true;
    }
  }
  return false;
}

bool MachineHasPortIo() {
#if defined(__x86_64__) || defined(__i386__)
  return true;
#else
  return false;
#endif
}

}  // namespace emuload::port
