/*
 * Builds this machine's device table once, on first use, and orders it for display through
 * borrowed pointers, which are good only while the table keeps its devices.
 */
#include "port/device_table.h"

#include <algorithm>

namespace emuload::port {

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
  // A plain partition could shuffle the devices within each group.
  std::stable_partition(order.begin(), order.end(), [](const PortDevice* device) { return !device->StandIn(); });
  return order;
}

}  // namespace emuload::port
