#include "port/gpio_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "link/connector.h"
#include "link/protocol.h"
#include "platform/program_end.h"
#include "port/port_choice.h"
#include "text/numbers.h"

namespace emuload::port {
namespace {

/// The labels of the Raspberry Pi's header chips: the BCM2835 to BCM2837
/// (Pi 0-3), the BCM2711 (Pi 4) and the RP1 (Pi 5), whose chip number
/// changed across kernel versions.
constexpr std::array<std::string_view, 3> kHeaderLabels = {"pinctrl-bcm2835", "pinctrl-bcm2711", "pinctrl-rp1"};

constexpr std::string_view kGpioKeyword = "gpio";

/// What makes a chip's node openable for a user (the node is root's on a
/// plain Debian system).
constexpr const char* kGpioRightsFix =
    "install the udev rule 60-emuload-gpio.rules that comes with emuload (it gives the plugdev group the "
    "Raspberry Pi's header chip) and add yourself to the plugdev group, then reboot; any other chip is root's";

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

const SignalNames* FindSignal(std::string_view word) {
  for (const SignalNames& names : kSignalNames) {
    for (const std::string_view alias : names.Aliases) {
      if (!alias.empty() && SameLetters(alias, word)) {
        return &names;
      }
    }
  }
  return nullptr;
}

std::string SignalList() {
  std::string list;
  for (const SignalNames& names : kSignalNames) {
    list += (list.empty() ? "" : ", ") + std::string(names.Name);
  }
  return list;
}

std::vector<std::string_view> SplitCommas(std::string_view text) {
  std::vector<std::string_view> items;
  for (;;) {
    const std::size_t comma = text.find(',');
    items.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) {
      return items;
    }
    text.remove_prefix(comma + 1);
  }
}

/// A line offset or a chip number: decimal digits alone.
std::optional<unsigned> Offset(std::string_view text) {
  const std::optional<std::uint64_t> value =
      text::ParseUnsigned(text, text::Radix::Decimal, std::numeric_limits<unsigned>::max());
  if (!value) {
    return std::nullopt;
  }
  return static_cast<unsigned>(*value);
}

bool IsHeaderLabel(std::string_view label) {
  return std::find(kHeaderLabels.begin(), kHeaderLabels.end(), label) != kHeaderLabels.end();
}

std::string HeaderLabelList() {
  std::string list;
  for (const std::string_view label : kHeaderLabels) {
    list += (list.empty() ? "" : ", ") + std::string(label);
  }
  return list;
}

/// "/dev/gpiochip0" gives "gpiochip0".
std::string NodeName(const std::string& node) { return node.substr(node.rfind('/') + 1); }

std::string ChipTitle(const GpioWiring& wiring) {
  return wiring.Node + " (" + (wiring.Chip.Label.empty() ? wiring.Chip.Name : wiring.Chip.Label) + ")";
}

/// An open failure of a node, with the rights' fix where that is the reason.
Failure NodeFailure(const Failure& failure) {
  Failure with_fix = failure;
  if (failure.ErrorNumber == EACCES || failure.ErrorNumber == EPERM) {
    with_fix.Reason += " (" + std::string(kGpioRightsFix) + ")";
  }
  return with_fix;
}

struct OpenedChip {
  std::string Node;
  std::unique_ptr<GpioChip> Chip;
};

/// The chips whose label passes `wanted`; a node that cannot be opened is
/// remembered in `unreadable` (the first one).
std::vector<OpenedChip> ChipsLabelled(GpioSystem& system, const std::function<bool(std::string_view)>& wanted,
                                      std::optional<Failure>& unreadable) {
  std::vector<OpenedChip> found;
  for (const std::string& node : system.ChipNodes()) {
    Result<std::unique_ptr<GpioChip>> chip = system.OpenChip(node);
    if (!chip) {
      if (!unreadable) {
        unreadable = chip.Error();
      }
      continue;
    }
    if (wanted((*chip)->Info().Label)) {
      found.push_back({node, std::move(*chip)});
    }
  }
  return found;
}

std::string NodesOf(const std::vector<OpenedChip>& chips) {
  std::string nodes;
  for (const OpenedChip& chip : chips) {
    nodes += (nodes.empty() ? "" : ", ") + chip.Node;
  }
  return nodes;
}

/// The one chip that `given` names: a path, a chip name ("gpiochip0") or a
/// label; empty for the Raspberry Pi's header chip.
Result<OpenedChip> FindChip(const std::string& given, GpioSystem& system) {
  if (given.starts_with('/')) {
    Result<std::unique_ptr<GpioChip>> chip = system.OpenChip(given);
    if (!chip) {
      return NodeFailure(chip.Error());
    }
    return OpenedChip{given, std::move(*chip)};
  }
  const std::vector<std::string> nodes = system.ChipNodes();
  if (!given.empty()) {
    for (const std::string& node : nodes) {
      if (NodeName(node) == given) {
        Result<std::unique_ptr<GpioChip>> chip = system.OpenChip(node);
        if (!chip) {
          return NodeFailure(chip.Error());
        }
        return OpenedChip{node, std::move(*chip)};
      }
    }
  }
  std::optional<Failure> unreadable;
  const auto wanted = [&given](std::string_view label) {
    return given.empty() ? IsHeaderLabel(label) : label == given;
  };
  std::vector<OpenedChip> found = ChipsLabelled(system, wanted, unreadable);
  const std::string what = given.empty() ? "the Raspberry Pi's header chip (" + HeaderLabelList() + ")" : given;
  if (found.size() > 1) {
    return Failure{what + ": " + std::to_string(found.size()) + " chips carry " +
                   (given.empty() ? "such a label" : "this label") + " (" + NodesOf(found) +
                   "); name one by its path, -port=gpio:" + found.front().Node};
  }
  if (found.empty()) {
    std::string reason = what + ": no such GPIO chip";
    if (unreadable) {
      reason += "; " + NodeFailure(*unreadable).Reason;
      return Failure{reason, unreadable->ErrorNumber};
    }
    return Failure{reason + (nodes.empty() ? " (this machine has none)" : " (emuload -ports lists the chips)"), ENODEV};
  }
  return std::move(found.front());
}

/// The offset that `given` names on the chip: a number, or a line name that
/// exactly one line carries.
Result<unsigned> FindLine(const std::string& given, GpioSignal signal, const GpioWiring& wiring, GpioChip& chip,
                          std::vector<std::optional<GpioLineInfo>>& infos) {
  const std::string name = GpioSignalName(signal);
  if (const std::optional<unsigned> offset = Offset(given)) {
    if (*offset >= wiring.Chip.Lines) {
      return Failure{ChipTitle(wiring) + ": " + name + "=" + given + ": the chip has lines 0 to " +
                     std::to_string(wiring.Chip.Lines - 1) + " only"};
    }
    return *offset;
  }
  std::vector<unsigned> carriers;
  for (unsigned offset = 0; offset < wiring.Chip.Lines; ++offset) {
    if (!infos[offset]) {
      Result<GpioLineInfo> info = chip.LineInfo(offset);
      if (!info) {
        return Failure{ChipTitle(wiring) + ": " + info.Error().Reason, info.Error().ErrorNumber};
      }
      infos[offset] = *info;
    }
    if (infos[offset]->Name == given) {
      carriers.push_back(offset);
    }
  }
  if (carriers.empty()) {
    return Failure{ChipTitle(wiring) + ": " + name + "=" + given + ": no line of the chip is named " + given};
  }
  if (carriers.size() > 1) {
    return Failure{ChipTitle(wiring) + ": " + name + "=" + given + ": lines " + std::to_string(carriers[0]) + " and " +
                   std::to_string(carriers[1]) + " both carry the name " + given + "; give the line by its offset"};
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
        return Failure{ChipTitle(wiring) + ": " + GpioSignalName(static_cast<GpioSignal>(j)) + " and " +
                       GpioSignalName(static_cast<GpioSignal>(i)) + " are both on line " +
                       std::to_string(wiring.Offsets[i])};
      }
    }
  }
  for (std::size_t i = 0; i < kGpioSignals; ++i) {
    const Result<GpioLineInfo> info = chip.LineInfo(wiring.Offsets[i]);
    if (!info) {
      return Failure{ChipTitle(wiring) + ": " + info.Error().Reason, info.Error().ErrorNumber};
    }
    if (info->Used) {
      const std::string line =
          "line " + std::to_string(wiring.Offsets[i]) + (info->Name.empty() ? "" : " (" + info->Name + ")");
      return Failure{
          ChipTitle(wiring) + ": " + line + ", for " + GpioSignalName(static_cast<GpioSignal>(i)) + ", is held by " +
              (info->Consumer.empty() ? std::string("another program or a driver") : "\"" + info->Consumer + "\""),
          EBUSY};
    }
  }
  return {};
}

// ---- The kernel's interface.

template <std::size_t N>
std::string FixedText(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

class LinuxGpioLines final : public GpioLines {
 public:
  explicit LinuxGpioLines(int fd) : fd_(fd) {}
  LinuxGpioLines(const LinuxGpioLines&) = delete;
  LinuxGpioLines& operator=(const LinuxGpioLines&) = delete;
  ~LinuxGpioLines() override { ::close(fd_); }
  int SetValues(std::uint64_t bits, std::uint64_t mask) override {
    gpio_v2_line_values values{};
    values.bits = bits;
    values.mask = mask;
    int result = 0;
    do {
      result = ::ioctl(fd_, GPIO_V2_LINE_SET_VALUES_IOCTL, &values);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

class LinuxGpioChip final : public GpioChip {
 public:
  LinuxGpioChip(std::string node, int fd, GpioChipInfo info)
      : node_(std::move(node)), fd_(fd), info_(std::move(info)) {}
  LinuxGpioChip(const LinuxGpioChip&) = delete;
  LinuxGpioChip& operator=(const LinuxGpioChip&) = delete;
  ~LinuxGpioChip() override { ::close(fd_); }

  [[nodiscard]] GpioChipInfo Info() const override { return info_; }

  [[nodiscard]] Result<GpioLineInfo> LineInfo(unsigned offset) override {
    gpio_v2_line_info info{};
    info.offset = offset;
    if (::ioctl(fd_, GPIO_V2_GET_LINEINFO_IOCTL, &info) != 0) {
      return SystemFailure("line " + std::to_string(offset), errno);
    }
    return GpioLineInfo{FixedText(info.name), (info.flags & GPIO_V2_LINE_FLAG_USED) != 0, FixedText(info.consumer)};
  }

  [[nodiscard]] Result<std::unique_ptr<GpioLines>> Request(const GpioRequest& request) override {
    gpio_v2_line_request kernel{};
    std::copy(request.Offsets.begin(), request.Offsets.end(), std::begin(kernel.offsets));
    kernel.num_lines = kGpioSignals;
    std::strncpy(kernel.consumer, request.Consumer.c_str(), sizeof kernel.consumer - 1);
    // Every line an output pulled down, the ones of PullUp pulled up; the
    // initial levels in the same call, so no line is driven before its level is known.
    kernel.config.flags = GPIO_V2_LINE_FLAG_OUTPUT | GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN;
    gpio_v2_line_config_attribute& pulls = kernel.config.attrs[0];
    pulls.attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
    pulls.attr.flags = GPIO_V2_LINE_FLAG_OUTPUT | GPIO_V2_LINE_FLAG_BIAS_PULL_UP;
    pulls.mask = request.PullUp;
    gpio_v2_line_config_attribute& levels = kernel.config.attrs[1];
    levels.attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
    levels.attr.values = request.InitialHigh;
    levels.mask = (std::uint64_t{1} << kGpioSignals) - 1;
    kernel.config.num_attrs = 2;
    if (::ioctl(fd_, GPIO_V2_GET_LINE_IOCTL, &kernel) != 0) {
      return SystemFailure("the request for the lines", errno);
    }
    return std::unique_ptr<GpioLines>(std::make_unique<LinuxGpioLines>(kernel.fd));
  }

 private:
  std::string node_;
  int fd_;
  GpioChipInfo info_;
};

class LinuxGpioSystem final : public GpioSystem {
 public:
  std::vector<std::string> ChipNodes() override {
    std::vector<std::pair<unsigned, std::string>> numbered;
    DIR* dir = ::opendir("/dev");
    if (dir == nullptr) {
      return {};
    }
    constexpr std::string_view kPrefix = "gpiochip";
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name.starts_with(kPrefix)) {
        if (const std::optional<unsigned> number = Offset(name.substr(kPrefix.size()))) {
          numbered.emplace_back(*number, "/dev/" + std::string(name));
        }
      }
    }
    ::closedir(dir);
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> nodes;
    nodes.reserve(numbered.size());
    for (auto& [number, node] : numbered) {
      nodes.push_back(std::move(node));
    }
    return nodes;
  }

  Result<std::unique_ptr<GpioChip>> OpenChip(const std::string& node) override {
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      return SystemFailure(node, errno);
    }
    gpiochip_info info{};
    if (::ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == ENOTTY || error == EINVAL) {
        return Failure{node + ": not a GPIO chip", error};
      }
      return SystemFailure(node, error);
    }
    return std::unique_ptr<GpioChip>(std::make_unique<LinuxGpioChip>(
        node, fd, GpioChipInfo{FixedText(info.name), FixedText(info.label), info.lines}));
  }
};

class GpioDevice final : public PortDevice {
 public:
  explicit GpioDevice(GpioSystem& system) : system_(system) {}

  std::string_view Name() const override { return kGpioKeyword; }
  bool Takes(std::string_view text) const override { return PortKeyword(text) == kGpioKeyword; }
  std::vector<std::string> Forms() const override { return {"gpio", "gpio:CHIP"}; }
  /// Not named in the last line of a port list without a real port (the
  /// default `WhenNoneFound`): every chip of the machine is listed, so the
  /// line stands only where there is none, and with it no header to wire a
  /// board to.
  std::string_view Noun() const override { return "GPIO chip"; }

  Result<std::any> Parse(std::string_view text) const override {
    Result<GpioChoice> choice = ParseGpioChoice(text.substr(kGpioKeyword.size()));
    if (!choice) {
      return choice.Error();
    }
    return std::any(std::move(*choice));
  }

  Result<std::unique_ptr<OpenDevice>> Open(const std::string& /*value*/, const std::any& settings,
                                           const OpenContext& /*context*/) const override {
    Result<std::unique_ptr<GpioPort>> port = GpioPort::Open(SettingsOf<GpioChoice>(settings), system_);
    if (!port) {
      return RealPortFailure(Noun(), port.Error());
    }
    return std::unique_ptr<OpenDevice>(std::make_unique<PlainDevice>(std::move(*port)));
  }

  std::vector<PortEntry> List() const override { return ListGpioPorts(system_); }

  DeviceUsage Usage() const override {
    return {"gpio, gpio:CHIP[,SIGNAL=LINE...]",
            {"a GPIO chip (gpio: the Raspberry Pi's header); CHIP a path,",
             "chip name or label; SIGNAL D0-D7, STB, AFD, INIT or SLIN"}};
  }
  DeviceCompletion Completion() const override { return {{"gpio", "gpio:"}, {}, ""}; }

 private:
  GpioSystem& system_;
};

}  // namespace

std::unique_ptr<PortDevice> MakeGpioDevice(GpioSystem& system) { return std::make_unique<GpioDevice>(system); }

const char* GpioSignalName(GpioSignal signal) { return kSignalNames.at(Index(signal)).Name; }

bool GpioRestsHigh(GpioSignal signal) {
  return signal == GpioSignal::DataStrobe || signal == GpioSignal::AddressStrobe || signal == GpioSignal::StateStrobe;
}

GpioSystem& LinuxGpio() {
  static LinuxGpioSystem system;
  return system;
}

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
      return Failure{"gpio: \"" + std::string(item) + "\" is not SIGNAL=LINE (the signals: " + SignalList() + ")"};
    }
    const std::string_view word = item.substr(0, equals);
    const std::string_view line = item.substr(equals + 1);
    const SignalNames* signal = FindSignal(word);
    if (signal == nullptr) {
      return Failure{"gpio: " + std::string(word) + " is not a signal (the signals: " + SignalList() + ")"};
    }
    if (line.empty()) {
      return Failure{"gpio: a line offset or a line name must follow " + std::string(word) + "="};
    }
    std::string& slot = choice.Lines.at(Index(signal->Signal));
    if (!slot.empty()) {
      return Failure{"gpio: " + std::string(signal->Name) + " is given twice"};
    }
    slot = line;
  }
  return choice;
}

GpioRequest GpioRequestFor(const GpioOffsets& offsets) {
  GpioRequest request;
  request.Offsets = offsets;
  request.InitialHigh = GpioBitsOf(link::PortRegister::Control, link::control::kReadRest).Bits;
  for (std::size_t i = 0; i < kGpioSignals; ++i) {
    if (GpioRestsHigh(static_cast<GpioSignal>(i))) {
      request.PullUp |= std::uint64_t{1} << i;
    }
  }
  request.Consumer = kGpioConsumer;
  return request;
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

Result<std::unique_ptr<GpioPort>> GpioPort::Open(const GpioChoice& choice, GpioSystem& system) {
  Result<OpenedChip> opened = FindChip(choice.Chip, system);
  if (!opened) {
    return opened.Error();
  }
  GpioWiring wiring{opened->Node, opened->Chip->Info(), kDefaultGpioWiring};
  GpioChip& chip = *opened->Chip;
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
      return Failure{ChipTitle(wiring) + ": the chip has " + std::to_string(wiring.Chip.Lines) +
                     " lines, too few for the default wiring, which puts " + GpioSignalName(signal) + " on line " +
                     std::to_string(wiring.Offsets.at(i)) + "; move it with " + GpioSignalName(signal) + "=LINE"};
    }
  }
  if (const Status checked = CheckLines(wiring, chip); !checked) {
    return checked.Error();
  }
  Result<std::unique_ptr<GpioLines>> lines = chip.Request(GpioRequestFor(wiring.Offsets));
  if (!lines) {
    return Failure{ChipTitle(wiring) + ": " + lines.Error().Reason, lines.Error().ErrorNumber};
  }
  return std::unique_ptr<GpioPort>(new GpioPort(std::move(wiring), std::move(opened->Chip), std::move(*lines)));
}

void GpioPort::Write(link::PortRegister reg, std::uint8_t value) {
  const GpioLineBits lines = GpioBitsOf(reg, value);
  if (const int error = lines_->SetValues(lines.Bits, lines.Mask); error != 0) {
    throw platform::ProgramEnd{platform::kFailureExitCode,
                               "write to GPIO chip " + ChipTitle(wiring_) + " failed: " + std::strerror(error)};
  }
}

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
      entries.push_back({"gpio:" + seen.Node, std::string(kGpioKeyword), "GPIO chip " + NodeName(seen.Node), false,
                         rights ? std::string(kGpioRightsFix) : seen.Chip.Error().Reason});
      continue;
    }
    GpioChip& chip = **seen.Chip;
    const GpioChipInfo info = chip.Info();
    const bool unique = !info.Label.empty() && std::count_if(chips.begin(), chips.end(), [&info](const Seen& other) {
                                                 return other.Chip && (*other.Chip)->Info().Label == info.Label;
                                               }) == 1;
    std::string description = "GPIO chip " + info.Name + " \"" + info.Label + "\", " + std::to_string(info.Lines) +
                              " lines" + (IsHeaderLabel(info.Label) ? " (the Raspberry Pi's header)" : "");
    std::string held;
    bool too_few = false;
    for (std::size_t i = 0; i < kGpioSignals; ++i) {
      const unsigned offset = kDefaultGpioWiring.at(i);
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
