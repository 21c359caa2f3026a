#include "platform/kernel_files.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <array>

namespace emuload::platform {
namespace {

struct KernelFileSystem {
  decltype(statfs::f_type) Type;
  const char* Name;
};
constexpr std::array<KernelFileSystem, 2> kKernelFileSystems = {{
    {PROC_SUPER_MAGIC, "procfs"},
    {SYSFS_MAGIC, "sysfs"},
}};

}  // namespace

std::string KernelFileSystemOf(int fd) {
  struct statfs where {};
  if (::fstatfs(fd, &where) != 0) {
    return {};
  }
  for (const KernelFileSystem& kernel : kKernelFileSystems) {
    if (where.f_type == kernel.Type) {
      return kernel.Name;
    }
  }
  return {};
}

}  // namespace emuload::platform
