#include "port/system_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

#include "port/ioports.h"
#include "text/numbers.h"

namespace emuload::port {
namespace {

constexpr std::string_view kParportPrefix = "parport";
constexpr std::string_view kCapEffLabel = "CapEff:";
/// CAP_SYS_RAWIO's bit in the capability sets (linux/capability.h).
constexpr unsigned kCapSysRawio = 17;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The first field of `text` ("888" of "888\t1912\n"), read as a decimal
/// number that fits an unsigned.
std::optional<std::uint64_t> DecimalField(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n";
  const std::size_t start = std::min(text.size(), text.find_first_not_of(kBlanks));
  const std::string_view field = text.substr(start, text.find_first_of(kBlanks, start) - start);
  return text::ParseUnsigned(field, text::Radix::Decimal, std::numeric_limits<unsigned>::max());
}

/// The names in `dir` that are "parport" and a number, in the order of the numbers.
std::vector<std::string> ParportNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    if (ParportNumber(name) >= 0) {
      names.push_back(std::move(name));
    }
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return ParportNumber(a) < ParportNumber(b); });
  return names;
}

}  // namespace

int ParportNumber(const std::string& name) {
  if (!name.starts_with(kParportPrefix) || name.size() == kParportPrefix.size()) {
    return -1;
  }
  int number = 0;
  for (const char c : std::string_view(name).substr(kParportPrefix.size())) {
    if (c < '0' || c > '9' || number > 9999) {
      return -1;
    }
    number = number * 10 + (c - '0');
  }
  return number;
}

bool HasRawIoCapability(const std::string& status) {
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with(kCapEffLabel)) {
      continue;
    }
    std::string_view digits = std::string_view(line).substr(kCapEffLabel.size());
    digits.remove_prefix(std::min(digits.find_first_not_of(" \t"), digits.size()));
    const std::optional<std::uint64_t> effective =
        text::ParseUnsigned(digits.substr(0, digits.find_first_not_of("0123456789abcdefABCDEF")), text::Radix::Hex);
    return effective && ((*effective >> kCapSysRawio) & 1U) != 0;
  }
  return false;
}

std::vector<std::string> SystemProbe::PpdevNodes() {
  std::vector<std::string> nodes;
  for (const std::string& name : ParportNames(roots_.Dev)) {
    nodes.push_back(roots_.Dev + "/" + name);
  }
  return nodes;
}

int SystemProbe::NodeAccess(const std::string& node) {
  return ::faccessat(AT_FDCWD, node.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::vector<KernelParport> SystemProbe::KernelParports() {
  std::vector<KernelParport> ports;
  const auto find = [&ports](const std::string& name) {
    return std::find_if(ports.begin(), ports.end(), [&name](const KernelParport& p) { return p.Name == name; });
  };
  // A port's lowest range holds its base registers (an ECP port has a
  // second range 0x400 higher). Without the right to see them, every range
  // reads 0-0, and the base comes from the port's own entry below.
  for (const IoRange& range : ParallelPortRanges(ReadText(roots_.Proc + "/ioports"))) {
    if (ParportNumber(range.Name) < 0) {
      continue;
    }
    auto known = find(range.Name);
    if (known == ports.end()) {
      ports.push_back({range.Name, range.First, true});
    } else if (range.First != 0 && (known->Base == 0 || range.First < known->Base)) {
      known->Base = range.First;
    }
  }
  const std::string sysctl_dir = roots_.Proc + "/sys/dev/parport";
  for (const std::string& name : ParportNames(sysctl_dir)) {
    auto known = find(name);
    if (known == ports.end()) {
      ports.push_back({name, 0, false});
      known = ports.end() - 1;
    }
    if (known->Base == 0) {
      // "888\t1912": the base and the ECP base, in decimal.
      std::string path = sysctl_dir;
      path.append("/").append(name).append("/base-addr");
      if (const std::optional<std::uint64_t> base = DecimalField(ReadText(path))) {
        known->Base = static_cast<unsigned>(*base);
      }
    }
  }
  std::sort(ports.begin(), ports.end(), [](const KernelParport& a, const KernelParport& b) {
    return ParportNumber(a.Name) < ParportNumber(b.Name);
  });
  return ports;
}

PortIoRight SystemProbe::DirectIoRight() {
  if (!MachineHasPortIo()) {
    return PortIoRight::NoPortSpace;
  }
  return HasRawIoCapability(ReadText(roots_.Proc + "/self/status")) ? PortIoRight::Granted : PortIoRight::Missing;
}

std::vector<FtdiAdapter> SystemProbe::FtdiAdapters() { return FindFtdiAdapterDetails(); }

}  // namespace emuload::port
