#include "board/posix_memory_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "board/save_names.h"
#include "platform/paths.h"
#include "platform/privileges.h"
#include "platform/sticky_links.h"
#include "platform/wait_notice.h"

namespace emuload::board {
namespace {

/// Permissions of a new memory file, before the umask.
constexpr mode_t kNewFileMode = 0666;
/// The permission bits that a replaced file keeps.
constexpr mode_t kPermissionBits = 07777;
/// Symlinks followed before giving up, as the kernel does.
constexpr int kMaxLinks = 40;

using platform::DirectoryOf;
using platform::NameOf;

/// Removes what saves of `target` killed before their rename left beside
/// it (regular files with a temporary name). Called with the file's lock
/// held, so no save of it is under way; what cannot be removed stays.
void SweepLeftovers(const std::string& target) {
  DIR* dir = ::opendir(DirectoryOf(target).c_str());
  if (dir == nullptr) {
    return;
  }
  const std::string name = NameOf(target);
  while (const dirent* entry = ::readdir(dir)) {
    struct stat info {};
    if (IsTempNameOf(entry->d_name, name) && ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

Status WriteAll(int fd, const Memory& memory) {
  std::size_t done = 0;
  while (done < memory.size()) {
    const ssize_t put = ::write(fd, memory.data() + done, memory.size() - done);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return SystemFailure(put < 0 ? errno : EIO);
    }
    done += static_cast<std::size_t>(put);
  }
  return {};
}

/// Gives the new file `fd` the old file's owner and group, or where this
/// run may not set the owner, its group alone. Best effort: the save goes
/// on either way. Returns what could not be kept, with the reason, or an
/// empty text when both were kept.
std::string KeepOwnerAndGroup(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) {
    return {};
  }
  const int owner_error = errno;
  if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) {
    return "its owner (uid " + std::to_string(old.st_uid) + ") could not be kept: " + SystemFailure(owner_error).Reason;
  }
  return "its owner and group (uid " + std::to_string(old.st_uid) + ", gid " + std::to_string(old.st_gid) +
         ") could not be kept: " + SystemFailure(errno).Reason;
}

/// Writes the memory into the new file `fd` and gives it the old file's
/// owner and group (as far as this run may set them; what it may not is
/// put in `not_kept`) and mode, then flushes it to disk.
Status FillNewFile(int fd, const Memory& memory, const struct stat& old, std::string& not_kept) {
  if (Status written = WriteAll(fd, memory); !written) {
    return written;
  }
  not_kept = KeepOwnerAndGroup(fd, old);
  // After the owner: a change of owner may clear the set-id bits.
  if (::fchmod(fd, old.st_mode & kPermissionBits) != 0) {
    return SystemFailure(errno);
  }
  if (::fsync(fd) != 0) {
    return SystemFailure(errno);
  }
  return {};
}

/// The save through an unnamed file (O_TMPFILE): it gets a name only once
/// it is complete, so a run killed while writing leaves nothing behind.
/// Fails with EOPNOTSUPP when the file system (or a missing /proc) cannot
/// do it, and the named way is taken instead.
Status SaveThroughUnnamedFile(const std::string& target, const Memory& memory, const struct stat& old,
                              std::string& not_kept) {
  const int fd = ::open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    return SystemFailure(EOPNOTSUPP);
  }
  Status result = FillNewFile(fd, memory, old, not_kept);
  if (result) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string name;
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
      name = TempName(target);
      error = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }
    if (error == ENOENT || error == EPERM) {
      result = SystemFailure(EOPNOTSUPP);  // no /proc: the named way below
    } else if (error != 0) {
      result = SystemFailure(error);
    } else if (::rename(name.c_str(), target.c_str()) != 0) {
      result = SystemFailure(errno);
      ::unlink(name.c_str());
    }
  }
  ::close(fd);
  return result;
}

/// A temporary file "TARGET.emuload-XXXXXX" made beside `target` (mkstemp):
/// its descriptor and name, or errno.
struct NamedTemp {
  int Fd;
  std::string Path;
};
Result<NamedTemp> MakeNamedTemp(const std::string& target) {
  std::string path = target + std::string(kTempMark) + std::string(kTempUnique);
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    return SystemFailure(errno);
  }
  return NamedTemp{fd, name.data()};
}

/// The save through a named temporary file beside the target.
Status SaveThroughNamedFile(const std::string& target, const Memory& memory, const struct stat& old,
                            std::string& not_kept) {
  const Result<NamedTemp> temp = MakeNamedTemp(target);
  if (!temp) {
    return temp.Error();
  }
  const int fd = temp->Fd;
  const std::string& temp_path = temp->Path;
  Status result = FillNewFile(fd, memory, old, not_kept);
  if (::close(fd) != 0 && result) {
    result = SystemFailure(errno);
  }
  if (result && ::rename(temp_path.c_str(), target.c_str()) != 0) {
    result = SystemFailure(errno);
  }
  if (!result) {
    ::unlink(temp_path.c_str());
  }
  return result;
}

/// Whether the save may put its new file in the place of `target`: in a
/// sticky folder only the file's owner, the folder's owner or one who may
/// act for any owner (CAP_FOWNER) may rename over a file.
Status CheckReplaceable(const std::string& target, const std::string& dir) {
  struct stat file {};
  struct stat folder {};
  if (::stat(target.c_str(), &file) != 0 || ::stat(dir.c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) {
    return {};  // a new file, or a folder without the rule
  }
  const uid_t user = ::geteuid();
  if (file.st_uid == user || folder.st_uid == user || platform::HasCapability(platform::Capability::FileOwner)) {
    return {};
  }
  return Failure{"it belongs to user " + std::to_string(file.st_uid) + " and " + dir + " is a sticky folder of user " +
                     std::to_string(folder.st_uid) +
                     ", where only the file's owner or the folder's may replace it; use a memory file of your own",
                 EPERM};
}

/// Whether a save beside `target` can succeed: the directory exists and
/// may be written, the new file may take the old one's place, and the
/// temporary file's name and whole path fit. Leaves nothing behind.
Status CheckSavable(const std::string& target) {
  const std::string dir = DirectoryOf(target);
  if (Status replaceable = CheckReplaceable(target, dir); !replaceable) {
    return replaceable;
  }
  errno = 0;
  const long name_max = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  if (name_max < 0 && errno != 0) {
    return SystemFailure(errno);
  }
  if (name_max > 0 && NameOf(target).size() + kTempAdded > static_cast<std::size_t>(name_max)) {
    return Failure{"the name leaves no room for the temporary file of a save (" + std::to_string(name_max) +
                       " characters at most)",
                   ENAMETOOLONG};
  }
  // The limit counts the terminating null.
  errno = 0;
  const long path_max = ::pathconf(dir.c_str(), _PC_PATH_MAX);
  if (path_max < 0 && errno != 0) {
    return SystemFailure(errno);
  }
  if (path_max > 0 && target.size() + kTempAdded >= static_cast<std::size_t>(path_max)) {
    return Failure{"the path leaves no room for the temporary file of a save (" + std::to_string(path_max - 1) +
                       " characters at most)",
                   ENAMETOOLONG};
  }
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return SystemFailure("cannot write in " + dir, errno);
  }
  const Result<NamedTemp> temp = MakeNamedTemp(target);
  if (!temp) {
    return SystemFailure("cannot write in " + dir, temp.Error().ErrorNumber);
  }
  ::unlink(temp->Path.c_str());
  ::close(temp->Fd);
  return {};
}

/// The locked memory file: its descriptor, and whether this run made it.
struct LockedFile {
  int Fd;
  bool Made;
};

/// Opens `target`, making it empty when it is missing, and takes its lock.
/// The lock is taken again when another run replaced the file meanwhile.
Result<LockedFile> OpenLocked(const std::string& target, platform::Console& console) {
  for (;;) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    bool made = false;
    int fd = ::open(target.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(target.c_str(), kFlags | O_CREAT | O_EXCL, kNewFileMode);
      if (fd < 0 && errno == EEXIST) {
        continue;
      }
      made = fd >= 0;
    }
    if (fd < 0) {
      return SystemFailure(errno);
    }
    struct stat locked {};
    if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      ::close(fd);
      return Failure{"not a regular file"};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const platform::WaitNotice notice(console,
                                        "waiting for the board memory file " + target + ", which another run is using");
      if (::flock(fd, LOCK_EX) != 0) {
        const int error = errno;
        ::close(fd);
        return SystemFailure(error);
      }
    }
    struct stat now {};
    if (::stat(target.c_str(), &now) == 0 && now.st_dev == locked.st_dev && now.st_ino == locked.st_ino) {
      return LockedFile{fd, made};
    }
    ::close(fd);
  }
}

}  // namespace

Result<std::string> ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) {
        return current;
      }
      return SystemFailure(errno);
    }
    if (!S_ISLNK(info.st_mode)) {
      return current;
    }
    // Checked as it is followed, also when it was made after the check of
    // the whole path.
    if (Status followable = platform::CheckLinkFollowable(current); !followable) {
      return followable.Error();
    }
    std::array<char, 4096> link{};
    const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
      return SystemFailure(length < 0 ? errno : ENAMETOOLONG);
    }
    const std::string next(link.data(), static_cast<std::size_t>(length));
    if (next.starts_with('/')) {
      current = next;
    } else {
      current = DirectoryOf(current);
      current += '/';
      current += next;
    }
  }
  return SystemFailure(ELOOP);
}

Result<std::unique_ptr<MemoryFile>> MemoryFile::Open(const std::string& path, Memory& memory,
                                                     platform::Console& console) {
  return PosixMemoryFile::Open(path, memory, console);
}

Result<std::unique_ptr<MemoryFile>> PosixMemoryFile::Open(const std::string& path, Memory& memory,
                                                          platform::Console& console) {
  // A link that anyone could have made is not followed to a file that
  // the save would replace.
  if (Status links = platform::CheckLinksOnPath(path); !links) {
    return links.Error();
  }
  Result<std::string> target = ResolveLinks(path);
  if (!target) {
    return target.Error();
  }
  if (Status savable = CheckSavable(*target); !savable) {
    return Failure{"cannot be saved: " + savable.Error().Reason, savable.Error().ErrorNumber};
  }
  const Result<LockedFile> locked = OpenLocked(*target, console);
  if (!locked) {
    return locked.Error();
  }
  const int fd = locked->Fd;
  std::unique_ptr<MemoryFile> file(new PosixMemoryFile(*target, fd, locked->Made, console));
  SweepLeftovers(*target);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return SystemFailure(errno);
  }
  if (info.st_size == 0) {
    return file;
  }
  if (info.st_size != static_cast<off_t>(memory.size())) {
    return Failure{"holds " + std::to_string(info.st_size) + " bytes, not " + std::to_string(memory.size())};
  }
  std::size_t done = 0;
  while (done < memory.size()) {
    const ssize_t got = ::pread(fd, memory.data() + done, memory.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return SystemFailure(got < 0 ? errno : EIO);
    }
    done += static_cast<std::size_t>(got);
  }
  return file;
}

PosixMemoryFile::~PosixMemoryFile() {
  // A run that made the file and never saved into it was refused or failed:
  // it leaves nothing behind. The lock is still held, so the name is still
  // this file's.
  if (made_) {
    ::unlink(target_.c_str());
  }
  ::close(fd_);
}

Status PosixMemoryFile::Save(const Memory& memory) {
  struct stat old {};
  if (::fstat(fd_, &old) != 0) {
    return SystemFailure(errno);
  }
  std::string not_kept;
  Status saved = SaveThroughUnnamedFile(target_, memory, old, not_kept);
  if (!saved && saved.Error().ErrorNumber == EOPNOTSUPP) {
    saved = SaveThroughNamedFile(target_, memory, old, not_kept);
  }
  if (saved) {
    made_ = false;  // the saved memory stays
    if (!not_kept.empty() && !owner_notice_said_) {
      console_->WriteError("saved the board memory file " + target_ + ", but " + not_kept);
      owner_notice_said_ = true;
    }
  }
  return saved;
}

}  // namespace emuload::board
