#pragma once

#include <string>

namespace emuload::platform {

/// The name of the kernel's interface file system ("procfs", "sysfs") that
/// the open `fd` lies on, whose "regular files" are the kernel's values,
/// made as they are read and set as they are written; empty for any other
/// file system (or where the question fails). `fd` may be a path
/// descriptor.
[[nodiscard]] std::string KernelFileSystemOf(int fd);

}  // namespace emuload::platform
