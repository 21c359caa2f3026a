#include "port/ftdi_claim.h"

#include "port/ftdi_library.h"

namespace emuload::port {
namespace {

/// The chips' release numbers (bcdDevice), by which libftdi tells them.
constexpr int kFt2232hRelease = 0x0700;
constexpr int kFt232hRelease = 0x0900;
/// What libftdi assumes where the descriptors do not say.
constexpr unsigned kFullSpeedPacket = 64;

ftdi_chip_type ChipOf(int release) {
  switch (release) {
    case kFt2232hRelease:
      return TYPE_2232H;
    case kFt232hRelease:
      return TYPE_232H;
    default:
      // Not one that emuload drives; the opening refuses it by its type.
      return TYPE_BM;
  }
}

/// The packet size of the interface's first endpoint: 512 on a high-speed
/// bus, 64 on a full-speed one.
unsigned PacketSizeOf(const libusb_config_descriptor& config, int interface) {
  if (interface < 0 || interface >= config.bNumInterfaces) {
    return kFullSpeedPacket;
  }
  const libusb_interface& at = config.interface[interface];
  if (at.num_altsetting < 1 || at.altsetting[0].bNumEndpoints < 1) {
    return kFullSpeedPacket;
  }
  return at.altsetting[0].endpoint[0].wMaxPacketSize;
}

/// libusb's word for a device on a driver that it cannot use.
constexpr const char* kOtherDriverReason = "its driver is not one that libusb can use";

int Refuse(ftdi_context* context, libusb_device_handle* handle, int code, const char* reason) {
  libusb_close(handle);
  context->error_str = reason;
  return code;
}

}  // namespace

int ClaimFtdiDevice(ftdi_context* context, libusb_device* device) {
  libusb_device_handle* handle = nullptr;
  if (const int opened = libusb_open(device, &handle); opened != 0) {
    if (opened == LIBUSB_ERROR_NOT_SUPPORTED) {
      context->error_str = kOtherDriverReason;
      return kFtdiOtherDriver;
    }
    context->error_str =
        opened == LIBUSB_ERROR_ACCESS ? "inappropriate permissions on device!" : "libusb_open() failed";
    return opened == LIBUSB_ERROR_ACCESS ? kFtdiNoPermission : kFtdiOpenRefused;
  }
  libusb_device_descriptor descriptor{};
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_device_descriptor(device, &descriptor) != 0 || libusb_get_config_descriptor(device, 0, &config) != 0) {
    return Refuse(context, handle, kFtdiConfigRefused, "libusb_get_config_descriptor() failed");
  }
  const int wanted = config->bConfigurationValue;
  const unsigned packet = PacketSizeOf(*config, context->interface);
  libusb_free_config_descriptor(config);
  // The serial driver lets go of the interface; where it holds none, the
  // call fails harmlessly.
  static_cast<void>(libusb_detach_kernel_driver(handle, context->interface));
  int present = 0;
  if (libusb_get_configuration(handle, &present) != 0) {
    return Refuse(context, handle, kFtdiConfigRefused, "libusb_get_configuration() failed");
  }
  if (descriptor.bNumConfigurations > 0 && present != wanted && libusb_set_configuration(handle, wanted) != 0) {
    return Refuse(context, handle, kFtdiConfigRefused,
                  "unable to set usb configuration. Make sure the default FTDI driver is not in use");
  }
  if (libusb_claim_interface(handle, context->interface) != 0) {
    return Refuse(context, handle, kFtdiClaimRefused,
                  "unable to claim usb device. Make sure the default FTDI driver is not in use");
  }
  ftdi_set_usbdev(context, handle);
  context->type = ChipOf(descriptor.bcdDevice);
  context->max_packet_size = packet;
  return 0;
}

}  // namespace emuload::port
