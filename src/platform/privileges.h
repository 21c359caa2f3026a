#pragma once

#include "base/result.h"

namespace emuload::platform {

/// When the program runs setuid or setgid, gives up the borrowed rights for
/// good (real, effective and saved ids), so files are then opened with the
/// user's own rights.
Status DropPrivileges();

}  // namespace emuload::platform
