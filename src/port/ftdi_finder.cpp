#include "port/ftdi_finder.h"

#include <array>
#include <cstdio>

#if EMULOAD_HAS_FTDI
#include <ftdi.h>
#include <libusb.h>
#endif

namespace emuload::port {
namespace {

#if EMULOAD_HAS_FTDI
/// Room for each of the adapter's strings.
constexpr int kStringBytes = 128;
/// ftdi_usb_get_strings' code for a device that could not be opened; its
/// other failures are a string that the device does not have.
constexpr int kOpenFailed = -4;
#endif

}  // namespace

std::string FtdiChipName(int product) {
  if (product == kFt2232hProduct) {
    return "FT2232H";
  }
  if (product == kFt232hProduct) {
    return "FT232H";
  }
  char name[24];
  std::snprintf(name, sizeof name, "USB %04x:%04x", kFtdiVendor, product);
  return name;
}

std::string FtdiAdapterValue(const FtdiAdapter& adapter) {
  char value[40];
  if (!adapter.Serial.empty()) {
    std::snprintf(value, sizeof value, "ftdi:s:0x%04x:0x%04x:", kFtdiVendor, adapter.Product);
    return value + adapter.Serial;
  }
  std::snprintf(value, sizeof value, "ftdi:d:%03u/%03u", adapter.Bus, adapter.Address);
  return value;
}

std::vector<FtdiAdapter> FindFtdiAdapterDetails() {
  std::vector<FtdiAdapter> found;
#if EMULOAD_HAS_FTDI
  ftdi_context* context = ftdi_new();
  if (context == nullptr) {
    return found;
  }
  for (const int product : {kFt232hProduct, kFt2232hProduct}) {
    ftdi_device_list* devices = nullptr;
    if (ftdi_usb_find_all(context, &devices, kFtdiVendor, product) > 0) {
      for (ftdi_device_list* at = devices; at != nullptr; at = at->next) {
        FtdiAdapter adapter;
        adapter.Product = product;
        adapter.Bus = libusb_get_bus_number(at->dev);
        adapter.Address = libusb_get_device_address(at->dev);
        // Each string is read on its own, since a chip without an EEPROM
        // lacks some of them. Reading opens the device and closes it again;
        // it claims no interface, so a run on the adapter goes on undisturbed.
        std::array<char, kStringBytes> serial{};
        std::array<char, kStringBytes> description{};
        const int serial_read =
            ftdi_usb_get_strings(context, at->dev, nullptr, 0, nullptr, 0, serial.data(), kStringBytes);
        const int description_read =
            serial_read == kOpenFailed
                ? kOpenFailed
                : ftdi_usb_get_strings(context, at->dev, nullptr, 0, description.data(), kStringBytes, nullptr, 0);
        adapter.MayOpen = serial_read != kOpenFailed && description_read != kOpenFailed;
        if (!adapter.MayOpen) {
          adapter.Error = ftdi_get_error_string(context);
        }
        if (serial_read == 0) {
          adapter.Serial = serial.data();
        }
        if (description_read == 0) {
          adapter.Description = description.data();
        }
        found.push_back(adapter);
      }
    }
    ftdi_list_free(&devices);
  }
  ftdi_free(context);
#endif
  return found;
}

}  // namespace emuload::port
