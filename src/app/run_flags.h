#pragma once

#include "link/link_flags.h"

namespace emuload::app {

/// The run flags of one run, held by its `RunState` and set by the main
/// flow from the run it carries out: the link's own (`Verbose`, `SlowMode`),
/// which the link reads through a reference as they change, and those that
/// only the application reads. A watch is the watch's business, not a flag.
struct RunFlags : link::LinkFlags {
  bool ResetRequested = false;  ///< the first argument is "-reset"
  bool SoundOn = true;          ///< cleared by "-nosound"
};

}  // namespace emuload::app
