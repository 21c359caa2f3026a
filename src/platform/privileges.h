#pragma once

#include "base/result.h"

namespace emuload::platform {

/// When the program runs setuid or setgid, gives up the borrowed rights for
/// good (real, effective and saved ids), so files are then opened with the
/// user's own rights.
Status DropPrivileges();

/// The capabilities that the program asks about.
enum class Capability {
  FileOwner,  ///< CAP_FOWNER: acts as the owner of any file (a sticky folder's rule)
  RawIo,      ///< CAP_SYS_RAWIO: direct port I/O
};

/// Whether the process holds `capability` in its effective set.
[[nodiscard]] bool HasCapability(Capability capability);

}  // namespace emuload::platform
