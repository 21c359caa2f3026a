#pragma once

namespace emuload::platform {

/// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that
/// no file the program opens later (a trace, the board memory, the port)
/// takes the number of a standard stream and receives console text or is
/// read for keys. Call it before anything else is opened.
void EnsureStandardStreams();

}  // namespace emuload::platform
