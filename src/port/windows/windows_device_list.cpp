// The devices of emuload on Windows: the one list of the table that
// differs by system. The USB adapter is the default; the Linux devices
// that Windows cannot have refuse their values with the reason.
#include "port/device_table.h"
#include "port/ftdi_device.h"
#include "port/sim_device.h"
#include "port/windows/unavailable_devices.h"

namespace emuload::port {

/// An unset port: the first adapter that -ports lists.
constexpr const char* kWindowsDefaultDevice = "ftdi";

DeviceTable BuiltInDevices(const Machine& machine) {
  DeviceTable table;
  table.Default = kWindowsDefaultDevice;
  // One line per device.
  table.Devices.push_back(MakeFtdiDevice(machine));
  table.Devices.push_back(MakeSimDevice(machine));
  table.Devices.push_back(MakeNoDirectIoDevice());
  table.Devices.push_back(MakeNoPpdevDevice());
  table.Devices.push_back(MakeNoGpioDevice());
  return table;
}

}  // namespace emuload::port
