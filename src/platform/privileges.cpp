#include "platform/privileges.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace emuload::platform {

std::optional<std::string> DropPrivileges() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::geteuid() == uid && ::getegid() == gid) {
    return std::nullopt;
  }
  // The group first: after the user id is dropped it can no longer be changed.
  if (::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
    return std::string("cannot drop privileges: ") + std::strerror(errno);
  }
  if (::geteuid() != uid || ::getegid() != gid) {
    return std::string("cannot drop privileges");
  }
  return std::nullopt;
}

}  // namespace emuload::platform
