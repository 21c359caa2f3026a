#pragma once

namespace emuload::link {

/// The run flags that the link reads; the main flow sets them.
struct LinkFlags {
  bool Verbose = true;    ///< line test: the link prints what it latches
  bool SlowMode = false;  ///< "-slow": 1 ms in every strobe pulse and mode switch
};

}  // namespace emuload::link
