#pragma once

#include <string>
#include <vector>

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
};

/// The chip's name: "FT232H", "FT2232H".
[[nodiscard]] std::string FtdiChipName(int product);

/// The EMULOAD_PORT value that picks `adapter`: "ftdi:s:0x0403:0x6014:SERIAL",
/// or by bus and device ("ftdi:d:001/004") without a serial.
[[nodiscard]] std::string FtdiAdapterValue(const FtdiAdapter& adapter);

/// Every FT232H, then every FT2232H, plugged in; none when emuload is built
/// without libftdi or the system has no USB.
[[nodiscard]] std::vector<FtdiAdapter> FindFtdiAdapterDetails();

}  // namespace emuload::port
