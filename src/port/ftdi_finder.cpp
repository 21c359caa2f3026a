#include "port/ftdi_finder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#if EMULOAD_HAS_FTDI
#include "port/ftdi_claim.h"
#include "port/ftdi_library.h"
#endif

namespace emuload::port {
namespace {

#if EMULOAD_HAS_FTDI
/// Room for each of the adapter's strings.
constexpr int kStringBytes = 128;
/// ftdi_usb_get_strings' code for a device that could not be opened; its
/// other failures are a string that the device does not have.
constexpr int kOpenFailed = -4;
/// The most hubs between a device and its root port that USB allows.
constexpr int kMaxPortDepth = 7;

/// "BUS-PORT[.PORT...]": the name Linux gives the device in sysfs.
std::string PortPathOf(libusb_device* device) {
  std::array<std::uint8_t, kMaxPortDepth> ports{};
  const int depth = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
  if (depth <= 0) {
    return {};
  }
  std::string path = std::to_string(libusb_get_bus_number(device)) + "-";
  for (int i = 0; i < depth; ++i) {
    if (i > 0) {
      path += '.';
    }
    path += std::to_string(ports[static_cast<std::size_t>(i)]);
  }
  return path;
}

/// Whether libusb cannot open `device` because of the driver that the
/// system serves it with (libftdi's failure does not tell why).
bool OnOtherDriver(libusb_device* device) {
  libusb_device_handle* handle = nullptr;
  const int opened = libusb_open(device, &handle);
  if (opened == 0) {
    libusb_close(handle);
  }
  return opened == LIBUSB_ERROR_NOT_SUPPORTED;
}

/// The order of the list: by bus, then port by port from the root.
std::vector<unsigned> PathOrder(const std::string& path) {
  std::vector<unsigned> order;
  unsigned number = 0;
  bool any = false;
  for (const char c : path) {
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      number = number * 10 + static_cast<unsigned>(c - '0');
      any = true;
    } else if (any) {
      order.push_back(number);
      number = 0;
      any = false;
    }
  }
  if (any) {
    order.push_back(number);
  }
  return order;
}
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

bool IsUsbPortPath(std::string_view path) {
  // Digits, then "-", then numbers joined by ".".
  const std::size_t dash = path.find('-');
  if (dash == 0 || dash == std::string_view::npos ||
      !std::all_of(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(dash),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    return false;
  }
  bool digit_before = false;
  for (const char c : path.substr(dash + 1)) {
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      digit_before = true;
    } else if (c == '.' && digit_before) {
      digit_before = false;
    } else {
      return false;
    }
  }
  return digit_before;
}

std::string FtdiAdapterValue(const FtdiAdapter& adapter, const std::vector<FtdiAdapter>& plugged) {
  const bool serial_alone =
      !adapter.Serial.empty() && std::count_if(plugged.begin(), plugged.end(), [&](const FtdiAdapter& other) {
                                   return other.Product == adapter.Product && other.Serial == adapter.Serial;
                                 }) <= 1;
  if (!serial_alone && !adapter.Path.empty()) {
    return "ftdi:p:" + adapter.Path;
  }
  char value[40];
  if (serial_alone) {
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
        adapter.Path = PortPathOf(at->dev);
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
          adapter.OtherDriver = OnOtherDriver(at->dev);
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
  std::stable_sort(found.begin(), found.end(), [](const FtdiAdapter& a, const FtdiAdapter& b) {
    return a.Product == b.Product && PathOrder(a.Path) < PathOrder(b.Path);
  });
#endif
  return found;
}

#if EMULOAD_HAS_FTDI
namespace {

/// Opens the adapter that `better` prefers of those plugged in, an FT232H
/// before an FT2232H: `better(device, its path, the one chosen so far or
/// null, its path)`.
template <typename Better>
std::optional<int> OpenChosen(ftdi_context* context, const Better& better) {
  for (const int product : {kFt232hProduct, kFt2232hProduct}) {
    ftdi_device_list* devices = nullptr;
    libusb_device* chosen = nullptr;
    std::string chosen_path;
    if (ftdi_usb_find_all(context, &devices, kFtdiVendor, product) > 0) {
      for (ftdi_device_list* at = devices; at != nullptr; at = at->next) {
        const std::string at_path = PortPathOf(at->dev);
        if (better(at->dev, at_path, chosen, chosen_path)) {
          chosen = at->dev;
          chosen_path = at_path;
        }
      }
    }
    const int opened = chosen == nullptr ? 0 : ClaimFtdiDevice(context, chosen);
    ftdi_list_free(&devices);
    if (chosen != nullptr) {
      return opened;
    }
  }
  return std::nullopt;
}

}  // namespace
#endif

std::optional<int> OpenFtdiAt(ftdi_context* context, std::string_view path) {
#if EMULOAD_HAS_FTDI
  return OpenChosen(context, [path](libusb_device* /*device*/, const std::string& at_path, libusb_device* chosen,
                                    const std::string& chosen_path) {
    return path.empty() ? chosen == nullptr || PathOrder(at_path) < PathOrder(chosen_path) : at_path == path;
  });
#else
  (void)context;
  (void)path;
  return std::nullopt;
#endif
}

std::optional<int> OpenFtdiNumbered(ftdi_context* context, unsigned bus, unsigned address) {
#if EMULOAD_HAS_FTDI
  return OpenChosen(context, [bus, address](libusb_device* device, const std::string& /*at_path*/,
                                            libusb_device* /*chosen*/, const std::string& /*chosen_path*/) {
    return libusb_get_bus_number(device) == bus && libusb_get_device_address(device) == address;
  });
#else
  (void)context;
  (void)bus;
  (void)address;
  return std::nullopt;
#endif
}

}  // namespace emuload::port
