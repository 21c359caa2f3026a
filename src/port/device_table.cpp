#include "port/device_table.h"

#include <algorithm>

#include "port/ftdi_device.h"
#include "port/gpio_device.h"
#include "port/io_device.h"
#include "port/linux_gpio.h"
#include "port/ppdev_device.h"
#include "port/sim_device.h"
#include "port/system_probe.h"

namespace emuload::port {

DeviceTable BuiltInDevices(PortProbe& probe, GpioSystem& gpio) {
  DeviceTable table;
  table.Default = kDefaultDevice;
  // One line per device.
  table.Devices.push_back(MakePpdevDevice(probe));
  table.Devices.push_back(MakeSimDevice());
  table.Devices.push_back(MakeIoDevice(probe));
  table.Devices.push_back(MakeFtdiDevice(probe));
  table.Devices.push_back(MakeGpioDevice(gpio));
  return table;
}

const DeviceTable& TheDevices() {
  static SystemProbe probe;
  static const DeviceTable table = BuiltInDevices(probe, LinuxGpio());
  return table;
}

std::vector<const PortDevice*> ShownOrder(const DeviceTable& devices) {
  std::vector<const PortDevice*> order;
  order.reserve(devices.Devices.size());
  for (const std::unique_ptr<PortDevice>& device : devices.Devices) {
    order.push_back(device.get());
  }
  std::stable_partition(order.begin(), order.end(), [](const PortDevice* device) { return !device->StandIn(); });
  return order;
}

}  // namespace emuload::port
