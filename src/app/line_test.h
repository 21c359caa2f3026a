#pragma once

#include "link/link.h"
#include "platform/services.h"

namespace emuload::app {

/// Walks one set bit across the 16 address positions and then the 8 data
/// bits, waiting for a key after each step; the link prints each pattern.
void RunLineTest(platform::Services& services, link::Link& link);

}  // namespace emuload::app
