#pragma once

#include <string>
#include <vector>

#include "port/ftdi_finder.h"

namespace emuload::port {

/// A parallel port that the kernel has found.
struct KernelParport {
  std::string Name;  ///< "parport0", which is also its ppdev node's name
  /// The base address of its registers, 0 where none is known (a port on
  /// USB has none).
  unsigned Base = 0;
  /// Whether /proc/ioports gives it I/O addresses, so direct I/O can reach it.
  bool InIoports = false;

  bool operator==(const KernelParport&) const = default;
};

/// What direct I/O would get on this machine now.
enum class PortIoRight { Granted, Missing, NoPortSpace };

/// The machine as the built-in devices' port lists see it (a new device
/// brings its own look at the machine): an interface so a test can make a
/// machine of its own. Nothing here opens or claims a port.
class PortProbe {
 public:
  virtual ~PortProbe() = default;
  /// The ppdev nodes ("/dev/parport0", ...), in the order of their numbers.
  virtual std::vector<std::string> PpdevNodes() = 0;
  /// 0 when this user may read and write `node` now, with the process's
  /// effective ids, or the system's error number (EACCES, ENOENT).
  virtual int NodeAccess(const std::string& node) = 0;
  /// The parallel ports that the kernel has found, in the order of their numbers.
  virtual std::vector<KernelParport> KernelParports() = 0;
  /// Whether direct port I/O is possible for this process now.
  virtual PortIoRight DirectIoRight() = 0;
  /// The USB adapters plugged in.
  virtual std::vector<FtdiAdapter> FtdiAdapters() = 0;
};

}  // namespace emuload::port
