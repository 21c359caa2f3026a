#include "platform/scheduling_notice.h"

namespace emuload::platform {

/// Any user may raise a thread's priority in a process of normal priority,
/// so a refusal is the system's own: nothing to set up, only less to run.
std::string_view SchedulingRefusedNotice() {
  return "the pass's raised thread priority was refused: a slow pass may stretch on a busy machine; close the "
         "programs that keep the processor busy";
}

}  // namespace emuload::platform
