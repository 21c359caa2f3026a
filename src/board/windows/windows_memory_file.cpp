#include "board/windows/windows_memory_file.h"

#include <windows.h>

#include <cerrno>

#include "board/save_names.h"
#include "platform/paths.h"
#include "platform/wait_notice.h"
#include "platform/windows/windows_break_signal.h"

namespace emuload::board {
namespace {

using platform::LastFailure;
using platform::OwnedHandle;
using platform::WideOf;

constexpr std::string_view kLockSuffix = ".lock";
/// Others may read the memory file, and replace or remove it, while it is read.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
/// Every run opens the lock file with these, never FILE_SHARE_DELETE: so the
/// last run's DeleteFileW removes it only while no other run has it open.
constexpr DWORD kLockShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
/// How often a run that waits for the lock tries again.
constexpr DWORD kLockLookMs = 10;

/// `name` in the folder of `target`, as a path.
std::string BesideTarget(const std::string& target, const std::string& name) {
  const std::string folder = platform::DirectoryOf(target);
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/' || folder.back() == ':') {
    return folder + name;
  }
  return folder + "\\" + name;
}

/// Removes what saves of `target` killed before their move left beside it.
/// Called with the lock held, so no save of it is under way.
void SweepLeftovers(const std::string& target) {
  const std::string name = platform::NameOf(target);
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = WideOf(target + std::string(kTempMark) + "*");
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    const std::string entry = platform::Utf8Of(found.cFileName);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsTempNameOf(entry, name)) {
      (void)::DeleteFileW(WideOf(BesideTarget(target, entry)).c_str());
    }
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
}

/// Whether a save beside `target` can succeed: the file may be replaced,
/// and a file can be made in its folder under a temporary name. Leaves
/// nothing behind.
Status CheckSavable(const std::string& target) {
  // A read-only file cannot be replaced: MoveFileExW would refuse at the end.
  if (const DWORD attributes = ::GetFileAttributesW(WideOf(target).c_str());
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Failure{"the file is read-only", EACCES};
  }
  const std::string probe = TempName(target);
  const HANDLE file = ::CreateFileW(WideOf(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return LastFailure("cannot write in " + platform::DirectoryOf(target));
  }
  ::CloseHandle(file);
  return {};
}

/// Tries for the lock once, without waiting: whether it was taken, or why not.
Result<bool> TryLock(HANDLE lock) {
  OVERLAPPED whole{};
  if (::LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole) != 0) {
    return true;
  }
  if (::GetLastError() == ERROR_LOCK_VIOLATION) {
    return false;
  }
  return LastFailure();
}

/// Takes the lock of `target`'s lock file, waiting while another run holds
/// it; a break ends the wait with EINTR. The wait looks again every few
/// milliseconds (a lock's own wait cannot be ended by a break everywhere).
Result<OwnedHandle> TakeLock(const std::string& target, platform::Console& console) {
  OwnedHandle lock(::CreateFileW(WideOf(LockPathOf(target)).c_str(), GENERIC_READ | GENERIC_WRITE, kLockShare, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!lock.Valid()) {
    return LastFailure("cannot open the lock file " + LockPathOf(target));
  }
  Result<bool> taken = TryLock(lock.Get());
  if (taken && !*taken) {
    const platform::WaitNotice notice(console,
                                      "waiting for the board memory file " + target + ", which another run is using");
    while (taken && !*taken) {
      if (::WaitForSingleObject(platform::BreakEvent(), kLockLookMs) == WAIT_OBJECT_0) {
        return SystemFailure(EINTR);
      }
      taken = TryLock(lock.Get());
    }
  }
  if (!taken) {
    return taken.Error();
  }
  return lock;
}

Status WriteAll(HANDLE file, const Memory& memory) {
  DWORD written = 0;
  if (::WriteFile(file, memory.data(), static_cast<DWORD>(memory.size()), &written, nullptr) == 0) {
    return LastFailure();
  }
  if (written != memory.size()) {
    return SystemFailure(EIO);
  }
  return {};
}

}  // namespace

std::string LockPathOf(const std::string& target) { return target + std::string(kLockSuffix); }

Result<std::unique_ptr<MemoryFile>> MemoryFile::Open(const std::string& path, Memory& memory,
                                                     platform::Console& console) {
  return WindowsMemoryFile::Open(path, memory, console);
}

Result<std::unique_ptr<MemoryFile>> WindowsMemoryFile::Open(const std::string& path, Memory& memory,
                                                            platform::Console& console) {
  if (Status savable = CheckSavable(path); !savable) {
    return Failure{"cannot be saved: " + savable.Error().Reason, savable.Error().ErrorNumber};
  }
  Result<OwnedHandle> lock = TakeLock(path, console);
  if (!lock) {
    return lock.Error();
  }
  std::unique_ptr<WindowsMemoryFile> file(new WindowsMemoryFile(path, std::move(*lock)));
  SweepLeftovers(path);
  if (Status loaded = file->Load(memory); !loaded) {
    return loaded.Error();
  }
  return std::unique_ptr<MemoryFile>(std::move(file));
}

Status WindowsMemoryFile::Load(Memory& memory) {
  const std::wstring wide = WideOf(target_);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Failure{"not a regular file"};
  }
  OwnedHandle file(
      ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid() && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    file = OwnedHandle(
        ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    made_ = file.Valid();
  }
  if (!file.Valid()) {
    return LastFailure();
  }
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
    return Failure{"not a regular file"};
  }
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file.Get(), &size) == 0) {
    return LastFailure();
  }
  if (size.QuadPart == 0) {
    return {};
  }
  if (size.QuadPart != static_cast<LONGLONG>(memory.size())) {
    return Failure{"holds " + std::to_string(size.QuadPart) + " bytes, not " + std::to_string(memory.size())};
  }
  DWORD got = 0;
  if (::ReadFile(file.Get(), memory.data(), static_cast<DWORD>(memory.size()), &got, nullptr) == 0) {
    return LastFailure();
  }
  if (got != memory.size()) {
    return SystemFailure(EIO);
  }
  return {};
}

WindowsMemoryFile::~WindowsMemoryFile() {
  // A run that made the file and never saved into it was refused or failed:
  // it leaves nothing behind. The lock is still held, so the name is still
  // this file's.
  if (made_) {
    ::DeleteFileW(WideOf(target_).c_str());
  }
  lock_.Close();
  // Refused while another run has the lock file open: that run removes it.
  ::DeleteFileW(WideOf(LockPathOf(target_)).c_str());
}

Status WindowsMemoryFile::Save(const Memory& memory) {
  std::string temp;
  OwnedHandle file;
  for (int attempt = 0; attempt < kNameAttempts && !file.Valid(); ++attempt) {
    temp = TempName(target_);
    file = OwnedHandle(
        ::CreateFileW(WideOf(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid() && ::GetLastError() != ERROR_FILE_EXISTS) {
      return LastFailure();
    }
  }
  if (!file.Valid()) {
    return SystemFailure(EEXIST);
  }
  Status result = WriteAll(file.Get(), memory);
  if (result && ::FlushFileBuffers(file.Get()) == 0) {
    result = LastFailure();
  }
  file.Close();
  if (result && ::MoveFileExW(WideOf(temp).c_str(), WideOf(target_).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    result = LastFailure();
  }
  if (!result) {
    ::DeleteFileW(WideOf(temp).c_str());
    return result;
  }
  made_ = false;  // the saved memory stays
  return {};
}

}  // namespace emuload::board
