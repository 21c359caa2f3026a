#include "platform/privileges.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace emuload::platform {
namespace {

/// The capability's number in the kernel's sets.
int NumberOf(Capability capability) {
  switch (capability) {
    case Capability::FileOwner:
      return CAP_FOWNER;
    case Capability::RawIo:
      return CAP_SYS_RAWIO;
  }
  return CAP_FOWNER;
}

}  // namespace

bool HasCapability(Capability capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
  if (::syscall(SYS_capget, &header, data.data()) != 0) {
    return false;
  }
  const auto number = static_cast<unsigned>(NumberOf(capability));
  constexpr unsigned kBitsPerWord = 32;
  return (data[number / kBitsPerWord].effective & (1U << (number % kBitsPerWord))) != 0;
}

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
