/*
 * Puts a file's stat data into words for messages. The file type decides first, and a character
 * device is then sorted by its major and minor numbers alone. A device of no known kind is looked
 * up by its driver in the text of /proc/devices, which the caller passes in, so ProcDevices is the
 * one function here that reads the system.
 */
#include "port/device_kind.h"

#include <linux/major.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace emuload::port {
namespace {

/// USB serial adapters (ttyUSB), an FT232H among them; not in <linux/major.h>.
constexpr unsigned kUsbSerialMajor = 188;
/// The first minor number of the PC's serial ports (ttyS) on TTY_MAJOR;
/// below it are the virtual consoles.
constexpr unsigned kFirstSerialMinor = 64;
/// /dev/null's minor number on MEM_MAJOR.
constexpr unsigned kNullMinor = 3;
/// /dev/ptmx's minor number on TTYAUX_MAJOR.
constexpr unsigned kPtmxMinor = 2;
/// The serial ports of ARM boards' own UARTs (ttyAMA, the Raspberry Pi's
/// console among them); not in <linux/major.h>.
constexpr unsigned kAmbaSerialMajor = 204;

std::string CharacterDeviceText(dev_t device, std::string_view drivers) {
  switch (CharacterKindOf(device)) {
    case CharacterKind::UsbSerial:
    case CharacterKind::UsbModem:
      return "a USB serial port";
    case CharacterKind::PcSerial:
    case CharacterKind::BoardSerial:
      return "a serial port";
    case CharacterKind::PseudoTerminal:
      return "a pseudo-terminal";
    case CharacterKind::Terminal:
      return "a terminal";
    case CharacterKind::Null:
      return "the null device";
    case CharacterKind::Other:
      break;
  }
  const unsigned major_number = major(device);
  // The driver's name can still show a serial port whose major number CharacterKindOf does not
  // know. ttyS must match exactly, the other two by their beginning.
  const std::string driver = CharacterDriver(drivers, major_number);
  if (driver == "ttyS" || driver.starts_with("ttyAMA") || driver.starts_with("ttyUSB")) {
    return "a serial port";
  }
  return CharacterDriverText(drivers, major_number);
}

}  // namespace

std::string FileKindText(const struct stat& info, std::string_view drivers) {
  switch (info.st_mode & S_IFMT) {
    case S_IFCHR:
      return CharacterDeviceText(info.st_rdev, drivers);
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a directory";
    case S_IFIFO:
      return "a FIFO (a named pipe)";
    case S_IFSOCK:
      return "a socket";
    case S_IFBLK:
      return "a block device";
    default:
      return "not a file of a known kind";
  }
}

bool IsNullDevice(const struct stat& info) {
  // The file type is tested first because block devices have numbers of their own: a block device
  // 1:3 is not /dev/null.
  return S_ISCHR(info.st_mode) && CharacterKindOf(info.st_rdev) == CharacterKind::Null;
}

// The order of the tests matters: serial ports and /dev/ptmx share their majors with terminals, so
// they are picked out before the test that takes the rest of TTY_MAJOR and TTYAUX_MAJOR. Thus 4:64
// is PcSerial and 4:1 Terminal, 5:2 is PseudoTerminal and 5:0 Terminal.
CharacterKind CharacterKindOf(dev_t device) {
  const unsigned major_number = major(device);
  const unsigned minor_number = minor(device);
  if (major_number == kUsbSerialMajor) {
    return CharacterKind::UsbSerial;
  }
  if (major_number == USB_ACM_MAJOR) {
    return CharacterKind::UsbModem;
  }
  if (major_number == TTY_MAJOR && minor_number >= kFirstSerialMinor) {
    return CharacterKind::PcSerial;
  }
  if (major_number == kAmbaSerialMajor) {
    return CharacterKind::BoardSerial;
  }
  // Pseudo-terminals spread over a run of majors, 136 to 143; the upper bound, 144, is already
  // outside.
  if ((major_number >= UNIX98_PTY_SLAVE_MAJOR && major_number < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT) ||
      (major_number == TTYAUX_MAJOR && minor_number == kPtmxMinor)) {
    return CharacterKind::PseudoTerminal;
  }
  if (major_number == TTY_MAJOR || major_number == TTYAUX_MAJOR) {
    return CharacterKind::Terminal;
  }
  if (major_number == MEM_MAJOR && minor_number == kNullMinor) {
    return CharacterKind::Null;
  }
  return CharacterKind::Other;
}

std::string CharacterDriverText(std::string_view drivers, unsigned major_number) {
  const std::string driver = CharacterDriver(drivers, major_number);
  return driver.empty() ? "a character device (major number " + std::to_string(major_number) + ")"
                        : "a character device of the " + driver + " driver";
}

std::string ProcDevices() {
  std::ifstream in("/proc/devices");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives the first name listed for the number, even where the list has several for one major. A
// line that does not start with a number and a name, such as a blank one, is passed over.
std::string CharacterDriver(std::string_view drivers, unsigned major_number) {
  std::istringstream lines{std::string(drivers)};
  std::string line;
  // Character and block devices are numbered apart, so a number counts only under its own heading:
  // 7 can be vcs in the one list and loop in the other.
  bool characters = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("Character devices:")) {
      characters = true;
      continue;
    }
    if (line.starts_with("Block devices:")) {
      characters = false;
      continue;
    }
    std::istringstream fields(line);
    unsigned number = 0;
    std::string name;
    if (characters && (fields >> number >> name) && number == major_number) {
      return name;
    }
  }
  return {};
}

}  // namespace emuload::port
