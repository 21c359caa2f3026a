/*
 * Keeps the probe and the serial bridge finder in statics, because the returned struct holds only
 * references.
 */
#include <memory>

#include "port/linux_gpio.h"
#include "port/machine.h"
#include "port/system_probe.h"

namespace emuload::port {

Machine ThisMachine() {
  static SystemProbe probe;
  static const std::unique_ptr<SerialBridges> serial = SysfsSerialBridges();
  return {probe, LinuxGpio(), *serial};
}

}  // namespace emuload::port
