#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"

namespace emuload::port {

/// The file that a trace goes into, open for writing (trace_file.cpp, and
/// windows/windows_trace_file.cpp).
struct TraceFile {
  int Fd = -1;
  /// Made by this open: removed again when the trace is refused.
  bool Made = false;
  /// A regular file, emptied when the trace starts; else /dev/null or a FIFO.
  bool Regular = false;
  /// A FIFO, whose reader may fall behind: written without waiting on it.
  bool Stream = false;
  /// Nothing has the name yet, and it was not to be made (`Fd` is -1).
  bool Missing = false;
};

/// Opens `path` for a trace: a regular file (made where it is missing),
/// /dev/null for none, or a FIFO that a reader holds already. Anything else
/// is refused with what it is, before it is opened, since an open alone may
/// do something (a serial port raises its modem lines) or wait for good (a
/// terminal that nobody reads, a FIFO without a reader): a terminal, a
/// serial port, another device, a directory, a socket. The symlinks on the
/// way are followed only as `CheckLinksOnPath` allows them, and the file
/// opened is the one checked (reached through a path descriptor). Nothing is
/// written or emptied. Gives the descriptor (close-on-exec).
/// `check` is asked about a file that is there before it is opened for
/// writing (whether it is one that must be kept), and its failure refuses it.
/// Without `make`, a missing file is not made: its folder is checked to take
/// it, and `Missing` says so.
[[nodiscard]] Result<TraceFile> OpenTraceFile(const std::string& path,
                                              const std::function<Status(const struct stat&)>& check, bool make);

/// Waits until the stream `fd` (a FIFO) takes bytes again, at most
/// `timeout_ms`; false when the time ran out.
[[nodiscard]] bool WaitForRoom(int fd, std::int64_t timeout_ms);

}  // namespace emuload::port
