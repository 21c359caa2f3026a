#pragma once

#include <string>
#include <vector>

#include "port/port_probe.h"

namespace emuload::port {

/// Where the system shows its ports: the device directory and the proc
/// file system. A test points them at a directory of its own.
struct SystemRoots {
  std::string Dev = "/dev";
  std::string Proc = "/proc";
};

/// The machine that emuload runs on: ppdev nodes in the device directory,
/// the ports that /proc/ioports and /proc/sys/dev/parport name, the
/// process's CAP_SYS_RAWIO from /proc/self/status, and the adapters that
/// libftdi finds.
class SystemProbe final : public PortProbe {
 public:
  explicit SystemProbe(SystemRoots roots = {}) : roots_(std::move(roots)) {}

  std::vector<std::string> PpdevNodes() override;
  int NodeAccess(const std::string& node) override;
  std::vector<KernelParport> KernelParports() override;
  PortIoRight DirectIoRight() override;
  std::vector<FtdiAdapter> FtdiAdapters() override;

 private:
  SystemRoots roots_;
};

/// Whether the effective capabilities in `status` (the text of
/// /proc/self/status, its "CapEff:" line) hold CAP_SYS_RAWIO.
[[nodiscard]] bool HasRawIoCapability(const std::string& status);

/// The number at the end of a port's name: 3 for "parport3", or -1 when
/// the name is not "parport" and digits.
[[nodiscard]] int ParportNumber(const std::string& name);

}  // namespace emuload::port
