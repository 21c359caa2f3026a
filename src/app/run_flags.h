#pragma once

#include "link/link_flags.h"

namespace emuload::app {

/// The run flags, set from the command line by the main flow: the link's
/// own (`Verbose`, `SlowMode`) and those that only the application reads.
struct RunFlags : link::LinkFlags {
  bool ResetRequested = false;  ///< the first argument is "-reset"
  bool SoundOn = true;          ///< cleared by "-nosound"
  bool WatchMode = false;       ///< "-watch": program again whenever the image file changes
};

}  // namespace emuload::app
