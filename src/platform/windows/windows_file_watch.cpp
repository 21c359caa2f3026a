#include "platform/windows/windows_file_watch.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "platform/path_lookups.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_break_signal.h"

namespace emuload::platform {
namespace {

/// Room for many events at one read (the most a network share takes).
constexpr DWORD kEventBufferBytes = 64 * 1024;
/// Everything that writes, replaces or removes a name in a folder.
constexpr DWORD kChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsNameAction(DWORD action) {
  return action == FILE_ACTION_ADDED || action == FILE_ACTION_REMOVED || action == FILE_ACTION_RENAMED_OLD_NAME ||
         action == FILE_ACTION_RENAMED_NEW_NAME;
}

/// Names in a folder compare as the file system does: without case.
bool SameName(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

/// One folder on the way, its read of changes always under way.
struct WindowsFileWatch::FolderWatch {
  /// The names in the folder that lie on the way, each with whether it is the file.
  std::vector<std::pair<std::wstring, bool>> Names;
  OwnedHandle Folder;
  OwnedHandle Done;
  OVERLAPPED Overlapped{};
  std::vector<DWORD> Buffer = std::vector<DWORD>(kEventBufferBytes / sizeof(DWORD));
  bool Pending = false;

  /// Asks for the folder's next changes; false where it cannot be watched.
  bool Ask() {
    Overlapped = OVERLAPPED{};
    Overlapped.hEvent = Done.Get();
    Pending = ::ReadDirectoryChangesW(Folder.Get(), Buffer.data(), kEventBufferBytes, FALSE, kChangeFilter, nullptr,
                                      &Overlapped, nullptr) != 0;
    return Pending;
  }
  FolderWatch() = default;
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() {
    if (Pending) {
      // The buffer must outlive the read.
      ::CancelIoEx(Folder.Get(), &Overlapped);
      DWORD ignored = 0;
      ::GetOverlappedResult(Folder.Get(), &Overlapped, &ignored, TRUE);
    }
  }
};

WindowsFileWatch::WindowsFileWatch(const BreakSignal& brk, std::chrono::milliseconds settle)
    : break_(brk), break_event_(BreakEvent()), settling_(settle) {}

WindowsFileWatch::~WindowsFileWatch() = default;

Status WindowsFileWatch::Start(const std::string& path) {
  path_ = path;
  settling_.Start(path_);
  return Arm();
}

Status WindowsFileWatch::Arm() {
  // Laid anew each time: a folder removed and made again is another folder
  // under the same name, and a change missed meanwhile shows in the stamp.
  watches_.clear();
  std::map<std::wstring, FolderWatch*> by_folder;
  Status last_folder;
  for (const Lookup& lookup : LookupsOf(path_)) {
    const std::wstring folder = WideOf(lookup.Folder);
    FolderWatch*& watch = by_folder[folder];
    if (watch == nullptr) {
      auto made = std::make_unique<FolderWatch>();
      made->Folder = OwnedHandle(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
      made->Done = OwnedHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
      if (!made->Folder.Valid() || !made->Done.Valid() || !made->Ask()) {
        // Passed over: a change there shows in the file's stamp when
        // another event has the watch look.
        last_folder = LastFailure("cannot watch the directory " + lookup.Folder);
        by_folder.erase(folder);
        continue;
      }
      watch = made.get();
      watches_.push_back(std::move(made));
    }
    last_folder = {};
    watch->Names.emplace_back(WideOf(lookup.Name), lookup.IsFile);
  }
  return last_folder;
}

WatchEvents WindowsFileWatch::Collect(FolderWatch& folder) {
  WatchEvents seen;
  DWORD bytes = 0;
  folder.Pending = false;
  const bool read = ::GetOverlappedResult(folder.Folder.Get(), &folder.Overlapped, &bytes, FALSE) != 0;
  ::ResetEvent(folder.Done.Get());
  if (!read || bytes == 0) {
    // The folder went, or more happened than the buffer held.
    seen.Paths = true;
  }
  const auto* base = reinterpret_cast<const unsigned char*>(folder.Buffer.data());
  for (DWORD at = 0; read && bytes > 0 && at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
    FILE_NOTIFY_INFORMATION event{};
    std::memcpy(&event, base + at, offsetof(FILE_NOTIFY_INFORMATION, FileName));
    std::wstring name(event.FileNameLength / sizeof(wchar_t), L'\0');
    std::memcpy(name.data(), base + at + offsetof(FILE_NOTIFY_INFORMATION, FileName), event.FileNameLength);
    const auto found = std::find_if(folder.Names.begin(), folder.Names.end(),
                                    [&](const auto& wanted) { return SameName(wanted.first, name); });
    if (found != folder.Names.end()) {
      seen.Own = seen.Own || found->second;
      seen.Paths = seen.Paths || IsNameAction(event.Action);
    }
    if (event.NextEntryOffset == 0) {
      break;
    }
    at += event.NextEntryOffset;
  }
  if (read && !folder.Ask()) {
    seen.Paths = true;
  }
  return seen;
}

WatchResult WindowsFileWatch::WaitForChange() {
  settling_.BeginWait();
  for (;;) {
    if (break_.Requested()) {
      return WatchResult::Interrupted;
    }
    std::vector<HANDLE> handles{break_event_};
    for (const std::unique_ptr<FolderWatch>& watch : watches_) {
      if (watch->Pending) {
        handles.push_back(watch->Done.Get());
      }
    }
    DWORD timeout = INFINITE;
    if (const auto quiet_until = settling_.QuietUntil()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*quiet_until - std::chrono::steady_clock::now());
      timeout = static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    const DWORD woke = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
    if (woke == WAIT_OBJECT_0) {
      return WatchResult::Interrupted;
    }
    if (woke != WAIT_TIMEOUT) {
      WatchEvents seen;
      for (const std::unique_ptr<FolderWatch>& watch : watches_) {
        if (watch->Pending && ::WaitForSingleObject(watch->Done.Get(), 0) == WAIT_OBJECT_0) {
          const WatchEvents one = Collect(*watch);
          seen.Own = seen.Own || one.Own;
          seen.Paths = seen.Paths || one.Paths;
        }
      }
      if (const std::optional<WatchResult> gone = settling_.Seen(seen, [this] { return Arm(); })) {
        return *gone;
      }
    }
    if (const std::optional<WatchResult> changed = settling_.Settled()) {
      return *changed;
    }
  }
}

}  // namespace emuload::platform
