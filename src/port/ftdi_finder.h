#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ftdi_context;

namespace emuload::port {

/// The USB identities of the chips that emuload drives.
inline constexpr int kFtdiVendor = 0x0403;
inline constexpr int kFt232hProduct = 0x6014;
inline constexpr int kFt2232hProduct = 0x6010;

/// One USB adapter plugged in, as libftdi finds it without claiming it.
struct FtdiAdapter {
  int Product = kFt232hProduct;  ///< the USB product id: the chip
  unsigned Bus = 0;
  unsigned Address = 0;  ///< the device's number on its bus
  /// Whether this user could open the adapter (to read its strings, and
  /// closed again at once).
  bool MayOpen = false;
  std::string Description;  ///< the product string, where it has one
  std::string Serial;       ///< the serial number, where it has one
  std::string Error;        ///< libftdi's reason, where the adapter could not be opened
  /// Its USB port path, "BUS-PORT[.PORT...]" as Linux names it: the socket
  /// it is plugged into, the same after it is plugged in again.
  std::string Path;
  /// Whether the system serves it with a driver that libusb cannot use (on
  /// Windows, the vendor's own), which is why it could not be opened.
  bool OtherDriver = false;
};

/// The chip's name: "FT232H", "FT2232H".
[[nodiscard]] std::string FtdiChipName(int product);

/// The EMULOAD_PORT value that picks `adapter` alone among `plugged` (which
/// holds it): "ftdi:s:0x0403:0x6014:SERIAL" where no other adapter of its
/// chip has its serial, else by its USB port path ("ftdi:p:1-2.3"), and by
/// bus and device ("ftdi:d:001/004") when even that is not known.
[[nodiscard]] std::string FtdiAdapterValue(const FtdiAdapter& adapter, const std::vector<FtdiAdapter>& plugged);

/// Whether `path` is written as a USB port path: "BUS-PORT[.PORT...]".
[[nodiscard]] bool IsUsbPortPath(std::string_view path);

/// Every FT232H, then every FT2232H, plugged in, each in the order of their
/// USB port paths (by bus, then socket by socket); none when emuload is
/// built without libftdi or the system has no USB. A bare "ftdi" opens the
/// first.
[[nodiscard]] std::vector<FtdiAdapter> FindFtdiAdapterDetails();

/// Opens and claims on `context` the FT232H or FT2232H at the USB port path
/// `path`, or, with an empty path, the first that `FindFtdiAdapterDetails`
/// lists, without resetting it (`ClaimFtdiDevice`). Gives libftdi's code of
/// ftdi_usb_open_dev (0 once open), nothing when there is no such adapter.
[[nodiscard]] std::optional<int> OpenFtdiAt(ftdi_context* context, std::string_view path);

/// The same for the adapter with device number `address` on bus `bus`, as
/// libftdi's "d:BUS/DEV" names it.
[[nodiscard]] std::optional<int> OpenFtdiNumbered(ftdi_context* context, unsigned bus, unsigned address);

}  // namespace emuload::port
