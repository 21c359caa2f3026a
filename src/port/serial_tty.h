#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "base/result.h"
#include "platform/console.h"
#include "port/serial_line.h"

namespace emuload::port {

/// The baud rates that the firmware follows, each exact at 16 MHz.
inline constexpr unsigned long kSerialBauds[] = {1000000, 500000, 250000};

/// Whether `info` is a serial port or a pseudo-terminal's slave by its
/// device numbers: the PC's serial ports (ttyS), USB serial adapters
/// (ttyUSB) and modems (ttyACM, an Uno's), the serial ports of boards
/// (ttyAMA and its kind), and /dev/pts. A virtual console is none.
[[nodiscard]] bool IsSerialNode(const struct stat& info);

/// What a path whose `info` is no serial port is, for its refusal:
/// " is a virtual console, not a serial port".
[[nodiscard]] std::string NotASerialPort(const struct stat& info);

/// Opens the serial port `path` for an Arduino, once it is known to be one
/// (nothing else is ever opened read-write), and the node opened is the one
/// checked: raw, 8 data bits, no parity, no flow control, at `baud` exactly
/// (a rate that the driver sets otherwise is refused), HUPCL cleared so
/// that closing it never drops DTR, TIOCEXCL while it is open (not on a
/// pseudo-terminal, whose flag would outlive a killed run), and the
/// port's one lock (the write lock on the node). Opening raises DTR, which
/// resets an Uno or a Nano unless DTR was up. While another program holds
/// it open exclusively, or another run holds its lock, it waits, saying so
/// on `console` after a second; a break ends the wait (EINTR).
[[nodiscard]] Result<std::unique_ptr<SerialLine>> OpenSerialTty(const std::string& path, unsigned long baud,
                                                                platform::Console& console);

}  // namespace emuload::port
