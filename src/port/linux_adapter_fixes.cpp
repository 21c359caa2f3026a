#include "port/adapter_fixes.h"
#include "port/port_fixes.h"

namespace emuload::port {

std::string AdapterAccessFix() { return kUdevFix; }

/// libusb reaches every device through usbfs here and lets go of the
/// serial driver itself, so the rights are what may be missing.
std::string AdapterDriverFix() { return kUdevFix; }

}  // namespace emuload::port
