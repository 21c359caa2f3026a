#include "platform/privileges.h"

namespace emuload::platform {

// Windows has no set-user-id programs: a run has no borrowed rights to give up.
Status DropPrivileges() { return {}; }

}  // namespace emuload::platform
