#pragma once

#include <optional>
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
/// saying `waiting` on `console` after a second, or, where the holder is a
/// process that is no run of emuload and this run may see it, that it
/// waits for `port`, whose lock that process holds; a break ends the wait
/// (EINTR). The lock lasts as long as the descriptor is open.
Status LockPort(int fd, platform::Console& console, const std::string& waiting, const std::string& port);

/// A process that holds a lock on the file of `fd`, as the kernel shows it
/// to this run (/proc/PID/fdinfo): its id, its name, and whether it is a
/// run of emuload (its name begins so).
struct LockHolder {
  int Pid = 0;
  std::string Name;
  bool Emuload = false;
};
/// The first holder of a lock on the file of `fd` but this process; nothing
/// where none can be seen (another user's processes, no /proc).
[[nodiscard]] std::optional<LockHolder> LockHolderOf(int fd);

/// Makes the folder of the lock files, `path`, where it is missing (mode
/// 0755: root's alone to write in), and refuses one that is a symlink, not
/// a folder, another user's, or a folder that others may write: whoever may
/// make files in it could make a port's lock file first and keep every run
/// of the port from it. Its parent must be a folder that root alone may
/// write (/run).
Status MakePortLockFolder(const std::string& path);

/// Opens the lock file `path` read-write, making it (mode 0600, so that only
/// its owner may open it at all) where it is missing. Refuses anything but a
/// regular file of root's or this user's that no one else may write (a
/// symlink, a FIFO, a file that another user made first), since whoever may
/// write it could hold the lock; a file that others may read (mode 0644,
/// as runs made it before) is made 0600, since whoever may open it could
/// take a read lock and hold every run off. Gives the descriptor
/// (close-on-exec).
[[nodiscard]] Result<int> OpenPortLockFile(const std::string& path);

}  // namespace emuload::port
