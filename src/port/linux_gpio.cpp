#include "port/linux_gpio.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <utility>

#include "port/device_kind.h"

namespace emuload::port {
namespace {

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

/// The driver name that /proc/devices gives the GPIO chips' character devices.
constexpr std::string_view kChipDriver = "gpiochip";
/// The bus of GPIO chips in sysfs.
constexpr std::string_view kChipBus = "gpio";

/// Whether the character device `device` is a GPIO chip, by the name of its
/// driver in /proc/devices or, where that cannot be read, by its bus in
/// sysfs; where neither can be read (a system without them), any character
/// device is taken and the chip's own answer decides.
bool IsGpioChip(dev_t device) {
  if (const std::string drivers = ProcDevices(); !drivers.empty()) {
    return CharacterDriver(drivers, major(device)) == kChipDriver;
  }
  const std::string subsystem =
      "/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/subsystem";
  std::array<char, PATH_MAX> bus{};
  const ssize_t length = ::readlink(subsystem.c_str(), bus.data(), bus.size() - 1);
  if (length < 0) {
    return errno == ENOENT && ::access("/sys/dev/char", F_OK) != 0;
  }
  const std::string_view path(bus.data(), static_cast<std::size_t>(length));
  return path.substr(path.rfind('/') + 1) == kChipBus;
}

/// Opens the GPIO chip `node` read-write once it is known to be one: a path
/// descriptor reaches the node without opening the device, so nothing else
/// (a serial port, whose open raises its modem lines; a board's serial
/// console) is ever opened, and the device opened is the one checked.
Result<int> OpenCheckedChip(const std::string& node) {
  const int at = ::open(node.c_str(), O_PATH | O_CLOEXEC);
  if (at < 0) {
    return SystemFailure(node, errno);
  }
  struct stat checked {};
  if (::fstat(at, &checked) != 0) {
    const int error = errno;
    ::close(at);
    return SystemFailure(node, error);
  }
  if (!S_ISCHR(checked.st_mode) || !IsGpioChip(checked.st_rdev)) {
    ::close(at);
    return Failure{node + ": it is " + FileKindText(checked, ProcDevices()) +
                       ", not a GPIO chip; a GPIO chip is /dev/gpiochipN, and emuload -ports lists them",
                   ENOTTY};
  }
  constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(("/proc/self/fd/" + std::to_string(at)).c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(node.c_str(), kFlags);  // no /proc: the path itself, checked below
  }
  const int error = errno;
  ::close(at);
  if (fd < 0) {
    return SystemFailure(node, error);
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_rdev != checked.st_rdev || opened.st_ino != checked.st_ino ||
      opened.st_dev != checked.st_dev) {
    ::close(fd);
    return Failure{node + " changed while it was opened: it is no longer the GPIO chip that was checked", EAGAIN};
  }
  return fd;
}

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
        if (const std::optional<unsigned> number = GpioNumber(name.substr(kPrefix.size()))) {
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
    const Result<int> opened = OpenCheckedChip(node);
    if (!opened) {
      return opened.Error();
    }
    const int fd = *opened;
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

}  // namespace

GpioSystem& LinuxGpio() {
  static LinuxGpioSystem system;
  return system;
}

}  // namespace emuload::port
