#pragma once

#include "app/run_events.h"
#include "link/link.h"
#include "platform/services.h"

namespace emuload::app {

/// Walks one set bit across the 16 address positions and then the 8 data
/// bits, waiting for a key after each step; the link prints each pattern,
/// and `events` is told what each step latched.
void RunLineTest(platform::Services& services, link::Link& link, RunEvents& events);

}  // namespace emuload::app
