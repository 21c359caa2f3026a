/*
 * Gives the advice shown when a USB adapter cannot be used on Windows; the access text ends with
 * the whole driver text, so a change to the driver steps shows in both.
 */
#include "port/adapter_fixes.h"

namespace emuload::port {

std::string AdapterAccessFix() {
  return "another program holds it (another emuload, a serial terminal): close that program; or it is on its "
         "vendor's driver: " +
         AdapterDriverFix();
}

std::string AdapterDriverFix() {
  return "libusb reaches it only through WinUSB: bind WinUSB to it once with Zadig (zadig.akeo.ie), run as "
         "administrator (Options, List All Devices; the adapter, Interface 0 for channel A and 1 for B of an "
         "FT2232H; WinUSB; Replace Driver); to go back to the vendor's driver, uninstall the device in Device "
         "Manager with its driver deleted and plug it in again";
}

}  // namespace emuload::port
