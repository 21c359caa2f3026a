#pragma once

#include "port/gpio_chips.h"

namespace emuload::port {

/// The consumer name that the kernel shows for emuload's lines.
inline constexpr const char* kGpioConsumer = "emuload";

/// The request that `GpioPort::Open` makes for `offsets`: the control lines
/// at the levels of the link's first control value, the data lines low,
/// each line pulled towards its rest level.
[[nodiscard]] GpioRequest GpioRequestFor(const GpioOffsets& offsets);

}  // namespace emuload::port
