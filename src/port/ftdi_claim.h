#pragma once

struct ftdi_context;
struct libusb_device;

namespace emuload::port {

/// libftdi's codes for an adapter that is there but could not be opened,
/// whose interface could not be claimed, that this user may not open, and
/// whose configuration could not be read or set; `ClaimFtdiDevice` gives
/// them as ftdi_usb_open_dev does.
inline constexpr int kFtdiOpenRefused = -4;
inline constexpr int kFtdiClaimRefused = -5;
inline constexpr int kFtdiNoPermission = -8;
inline constexpr int kFtdiConfigRefused = -12;
/// emuload's own code, beside libftdi's, for an adapter that the system
/// serves with a driver that libusb cannot use (on Windows, the vendor's
/// own serial driver in place of WinUSB).
inline constexpr int kFtdiOtherDriver = -100;

/// Opens `device` on `context` and claims the context's interface, as
/// ftdi_usb_open_dev does (the serial driver detached, the configuration
/// set where the device has none), but without its reset and baud rate:
/// two round trips on the bus that the opening's own settings make
/// unneeded, since it resets the chip in the same round trip as the rest
/// (over USB/IP each round trip costs the network's). Fills in the chip's
/// type and packet size as libftdi would. Gives 0 once claimed, else one
/// of the codes above with its reason in the context's error text.
[[nodiscard]] int ClaimFtdiDevice(ftdi_context* context, libusb_device* device);

}  // namespace emuload::port
