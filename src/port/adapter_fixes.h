#pragma once

#include <string>

namespace emuload::port {

/// What a user does about a USB adapter that is plugged in but may not be
/// opened, in the terms of the system that emuload runs on
/// (linux_adapter_fixes.cpp, and windows/windows_adapter_fixes.cpp): the
/// same words in the port list and in the open failure.
[[nodiscard]] std::string AdapterAccessFix();

/// What a user does about an adapter that the system serves with a driver
/// that libusb cannot use (on Windows, the vendor's own serial driver), and
/// how to give it back to that driver.
[[nodiscard]] std::string AdapterDriverFix();

}  // namespace emuload::port
