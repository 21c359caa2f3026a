#include "port/linux_gpio.h"
#include "port/machine.h"
#include "port/system_probe.h"

namespace emuload::port {

Machine ThisMachine() {
  static SystemProbe probe;
  return {probe, LinuxGpio()};
}

}  // namespace emuload::port
