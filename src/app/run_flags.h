#pragma once

#include "link/link_flags.h"

namespace emuload::app {

/// The run flags, set from the command line by the main flow: the link's
/// own (`Verbose`, `SlowMode`) and the two that only the main flow reads.
struct RunFlags : link::LinkFlags {
  bool ResetRequested = false;  ///< the first argument is "-reset"
  bool SoundOn = true;          ///< cleared by "-nosound"
};

}  // namespace emuload::app
