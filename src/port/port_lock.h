#pragma once

#include <string>

#include "base/result.h"
#include "platform/console.h"

namespace emuload::port {

/// Takes the one lock of a parallel port on `fd`, which must be open for
/// writing: a write lock of its open file description (F_OFD_SETLK with
/// F_WRLCK), which a descriptor open only for reading cannot take, so that
/// only those who may open the port hold it. Every run of the port takes it
/// on the same file, whatever name reached the port: its ppdev node, or
/// where it has none, its lock file. Waits while another run holds it,
/// saying `waiting` on `console` after a second; a break ends the wait
/// (EINTR). The lock lasts as long as the descriptor is open.
Status LockPort(int fd, platform::Console& console, const std::string& waiting);

/// Makes the folder of the lock files, `path`, where it is missing (mode
/// 0755: root's alone to write in), and refuses one that is a symlink, not
/// a folder, another user's, or a folder that others may write: whoever may
/// make files in it could make a port's lock file first and keep every run
/// of the port from it. Its parent must be a folder that root alone may
/// write (/run).
Status MakePortLockFolder(const std::string& path);

/// Opens the lock file `path` read-write, making it (mode 0644, so that only
/// its owner may write it) where it is missing. Refuses anything but a
/// regular file of root's or this user's that no one else may write (a
/// symlink, a FIFO, a file that another user made first), since whoever may
/// write it could hold the lock. Gives the descriptor (close-on-exec).
[[nodiscard]] Result<int> OpenPortLockFile(const std::string& path);

}  // namespace emuload::port
