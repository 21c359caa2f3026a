// The devices of emuload on Linux: the one list of the table that differs
// by system.
#include "port/device_table.h"
#include "port/ftdi_device.h"
#include "port/gpio_device.h"
#include "port/io_device.h"
#include "port/ppdev_device.h"
#include "port/serial_device.h"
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
  table.Devices.push_back(MakeSerialDevice(machine));
  return table;
}

}  // namespace emuload::port
