#include "platform/scheduling_notice.h"

namespace emuload::platform {

/// The line to add is the README's.
std::string_view SchedulingRefusedNotice() {
  return "real-time scheduling refused: a slow pass may stretch on a busy machine; to allow it, add the line "
         "'USER - rtprio 1' to /etc/security/limits.d/emuload.conf and log in again";
}

}  // namespace emuload::platform
