#include "platform/privileges.h"

#include <unistd.h>

#include <cerrno>

namespace emuload::platform {

Status DropPrivileges() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::geteuid() == uid && ::getegid() == gid) {
    return {};
  }
  // The group first: after the user id is dropped it can no longer be changed.
  if (::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
    return SystemFailure("cannot drop privileges", errno);
  }
  if (::geteuid() != uid || ::getegid() != gid) {
    return Failure{"cannot drop privileges"};
  }
  return {};
}

}  // namespace emuload::platform
