#include <cerrno>

#include "port/ftdi_finder.h"
#include "port/machine.h"

namespace emuload::port {
namespace {

/// Windows as the devices look at it: the USB adapters that libusb finds,
/// and no parallel port of Linux's kinds.
class WindowsProbe final : public PortProbe {
 public:
  std::vector<std::string> PpdevNodes() override { return {}; }
  int NodeAccess(const std::string& /*node*/) override { return ENOENT; }
  std::vector<KernelParport> KernelParports() override { return {}; }
  PortIoRight DirectIoRight() override { return PortIoRight::Missing; }
  std::vector<FtdiAdapter> FtdiAdapters() override { return FindFtdiAdapterDetails(); }
};

}  // namespace

Machine ThisMachine() {
  static WindowsProbe probe;
  return {probe, Machine::NoGpioChips()};
}

}  // namespace emuload::port
