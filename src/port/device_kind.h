#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace emuload::port {

/// What a file of `info` is, as a refusal names it: "a regular file", "a
/// directory", "a FIFO (a named pipe)", "a socket", "a block device", and a
/// character device by its numbers: "a serial port", "a USB serial port",
/// "a pseudo-terminal", "a terminal", "the null device", else "a character
/// device of the DRIVER driver" by `drivers` (the text of /proc/devices) or
/// by its major number.
[[nodiscard]] std::string FileKindText(const struct stat& info, std::string_view drivers);

/// Whether `info` is the null device (/dev/null, however it is reached).
[[nodiscard]] bool IsNullDevice(const struct stat& info);

/// What a character device is by its numbers alone, for the texts that name it.
enum class CharacterKind {
  UsbSerial,       ///< a USB serial adapter (ttyUSB), an FT232H among them
  UsbModem,        ///< a USB modem (ttyACM), as an Arduino's own USB is
  PcSerial,        ///< one of the PC's serial ports (ttyS)
  BoardSerial,     ///< one of an ARM board's own UARTs (ttyAMA)
  PseudoTerminal,  ///< a pseudo-terminal's side, or /dev/ptmx
  Terminal,        ///< a virtual console or another terminal
  Null,            ///< /dev/null
  Other,           ///< none of these: its driver tells what it is
};

/// The kind of the character device `device` by its major and minor numbers.
[[nodiscard]] CharacterKind CharacterKindOf(dev_t device);

/// A character device by its driver: "a character device of the DRIVER
/// driver" where `drivers` (/proc/devices) names the driver of
/// `major_number`, else "a character device (major number N)".
[[nodiscard]] std::string CharacterDriverText(std::string_view drivers, unsigned major_number);

/// The text of /proc/devices (empty where it cannot be read).
[[nodiscard]] std::string ProcDevices();

/// The name that `drivers` (/proc/devices) gives to the character devices of
/// `major_number`, or empty.
[[nodiscard]] std::string CharacterDriver(std::string_view drivers, unsigned major_number);

}  // namespace emuload::port
