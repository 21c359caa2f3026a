#pragma once

#include "link/link.h"
#include "platform/services.h"

namespace emuload::app {

/// Takes a pending break where the marks asked so far stand, before more
/// writes go out: waits until every one has reached the board and shown,
/// then ends the run as a break does. Nothing when no break is pending.
inline void TakeBreakAtMarks(platform::Services& services, link::Link& link) {
  if (services.BreakPending()) {
    link.Sync();
    services.EndIfBreak();
  }
}

}  // namespace emuload::app
