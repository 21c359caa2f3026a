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

/// The text of /proc/devices (empty where it cannot be read).
[[nodiscard]] std::string ProcDevices();

/// The name that `drivers` (/proc/devices) gives to the character devices of
/// `major_number`, or empty.
[[nodiscard]] std::string CharacterDriver(std::string_view drivers, unsigned major_number);

}  // namespace emuload::port
