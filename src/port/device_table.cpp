#include "port/device_table.h"

#include <algorithm>

#include "port/ftdi_device.h"
#include "port/gpio_device.h"
#include "port/io_device.h"
#include "port/ppdev_device.h"
#include "port/sim_device.h"

namespace emuload::port {

DeviceTable BuiltInDevices(const Machine& machine) {
  DeviceTable table;
  table.Default = kDefaultDevice;
  // One line per device.
  table.Devices.push_back(MakePpdevDevice(machine));
  table.Devices.push_back(MakeSimDevice(machine));
  table.Devices.push_back(MakeIoDevice(machine));
  table.Devices.push_back(MakeFtdiDevice(machine));
  table.Devices.push_back(MakeGpioDevice(machine));
  return table;
}

const DeviceTable& TheDevices() {
  static const DeviceTable table = BuiltInDevices(ThisMachine());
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
