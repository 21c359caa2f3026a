#pragma once

namespace emuload::link {

/// The run flags, set from the command line by the main flow and read by the link.
struct RunFlags {
  bool Verbose = true;          ///< line test: the link prints what it latches
  bool ResetRequested = false;  ///< the first argument is "-reset"
  bool SlowMode = false;        ///< "-slow": 1 ms in every strobe and mode switch, longer beep
  bool SoundOn = true;          ///< cleared by "-nosound"
};

}  // namespace emuload::link
