#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "base/result.h"

namespace emuload::port {

/// Whether `info` is a ppdev node: a character device of the parallel port
/// driver ppdev's major number.
[[nodiscard]] bool IsPpdevNode(const struct stat& info);

/// Why a path whose `info` is no ppdev node is refused: what it is and what
/// the user probably meant (" is a serial port, not a parallel port; an
/// FT232H adapter is -port=ftdi"), to follow the path or "it". `drivers` is the text of
/// /proc/devices, which names the driver of a character device that is none
/// of the known ones; `path` is the node's, which a serial port's hint names
/// (serial:PATH where it is empty).
[[nodiscard]] std::string NotAParallelPort(const struct stat& info, std::string_view drivers,
                                           std::string_view path = {});

/// The system calls that open a ppdev node: an interface so that a test can
/// show a node that changes between its check and its open, which no file
/// system does on cue. Failures carry the system's error number.
class PpdevNodeCalls {
 public:
  virtual ~PpdevNodeCalls() = default;
  /// open(2) of `path` with `flags`.
  [[nodiscard]] virtual Result<int> Open(const std::string& path, int flags) = 0;
  /// fstat(2) of `fd`.
  [[nodiscard]] virtual Result<struct stat> Stat(int fd) = 0;
  virtual void Close(int fd) = 0;
};

/// The kernel's own calls.
[[nodiscard]] PpdevNodeCalls& SystemPpdevNodeCalls();

/// Opens the ppdev node `path` read-write, once it is known to be one:
/// nothing else is ever opened for writing (opening a serial port raises its
/// modem lines, whatever the flags), and the device opened must be the one
/// checked. Gives the descriptor (close-on-exec), or the failure, whose
/// reason starts with `path` and ends with the fix where one is known.
[[nodiscard]] Result<int> OpenPpdevNode(const std::string& path, PpdevNodeCalls& calls = SystemPpdevNodeCalls());

/// The failure of a ppdev node that the system refused with
/// `error_number`, with what the user can do about it where that is known.
[[nodiscard]] Failure PpdevOpenFailure(const std::string& path, int error_number);

}  // namespace emuload::port
