#include "platform/linux_speaker.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string>

namespace emuload::platform {
namespace {

/// udev's stable name for the pcspkr input device.
constexpr const char* kSpeakerByPath = "/dev/input/by-path/platform-pcspkr-event-spkr";
/// The name the pcspkr driver gives its input device.
constexpr const char* kSpeakerName = "PC Speaker";
/// Frequency of the PC's timer chip, which KIOCSOUND divides.
constexpr unsigned kTimerHz = 1'193'180;
/// Consoles that take KIOCSOUND, after standard input.
constexpr std::array<const char*, 2> kConsoles = {"/dev/tty0", "/dev/console"};

int OpenWriteOnly(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY); }

/// The event device whose input name is "PC Speaker", found under
/// /sys/class/input for machines without udev's by-path links.
int OpenSpeakerByName() {
  DIR* dir = ::opendir("/sys/class/input");
  if (dir == nullptr) {
    return -1;
  }
  int fd = -1;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string node = entry->d_name;
    if (node.rfind("event", 0) != 0) {
      continue;
    }
    std::ifstream name_file("/sys/class/input/" + node + "/device/name");
    std::string name;
    std::getline(name_file, name);
    if (name == kSpeakerName) {
      fd = OpenWriteOnly("/dev/input/" + node);
      if (fd >= 0) {
        break;
      }
    }
  }
  ::closedir(dir);
  return fd;
}

bool TakesKiocsound(int fd) { return ::ioctl(fd, KIOCSOUND, 0) == 0; }

}  // namespace

LinuxSpeaker::~LinuxSpeaker() {
  ToneOff();
  if (owns_fd_) {
    ::close(fd_);
  }
}

void LinuxSpeaker::Open() {
  kind_ = Kind::Silent;
  fd_ = OpenWriteOnly(kSpeakerByPath);
  if (fd_ < 0) {
    fd_ = OpenSpeakerByName();
  }
  if (fd_ >= 0) {
    kind_ = Kind::InputDevice;
    owns_fd_ = true;
    return;
  }
  if (::isatty(STDIN_FILENO) != 0 && TakesKiocsound(STDIN_FILENO)) {
    kind_ = Kind::ConsoleIoctl;
    fd_ = STDIN_FILENO;
    return;
  }
  for (const char* console : kConsoles) {
    const int fd = OpenWriteOnly(console);
    if (fd >= 0 && TakesKiocsound(fd)) {
      kind_ = Kind::ConsoleIoctl;
      fd_ = fd;
      owns_fd_ = true;
      return;
    }
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

void LinuxSpeaker::Sound(std::uint16_t hz) {
  if (kind_ == Kind::InputDevice) {
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = hz;
    [[maybe_unused]] const ssize_t ignored = ::write(fd_, &event, sizeof event);
  } else if (kind_ == Kind::ConsoleIoctl) {
    ::ioctl(fd_, KIOCSOUND, hz == 0 ? 0 : kTimerHz / hz);
  }
}

void LinuxSpeaker::ToneOn(std::uint16_t hz) {
  if (kind_ == Kind::Unopened) {
    Open();
  }
  Sound(hz);
  sounding_ = hz != 0;
}

void LinuxSpeaker::ToneOff() {
  if (sounding_) {
    Sound(0);
    sounding_ = false;
  }
}

}  // namespace emuload::platform
