#pragma once

#include <memory>

#include "port/machine.h"
#include "port/port_device.h"

namespace emuload::port {

/// The USB adapter device: "ftdi" or "ftdi:DEVICE" (one of libftdi's device
/// strings), either with "@B" after it for an FT2232H's second channel; its
/// settings are an `FtdiChoice`. Its list names every FT232H and FT2232H
/// plugged in, an FT2232H once per channel.
[[nodiscard]] std::unique_ptr<PortDevice> MakeFtdiDevice(const Machine& machine);

}  // namespace emuload::port
