#include "platform/windows/pipe_reads.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/windows/wide_text.h"

namespace emuload::platform {
namespace {

/// How often a wait for a pipe's data looks again, as a pipe has no handle
/// to wait on; a break ends it at once.
constexpr DWORD kPipeLookMs = 5;
/// The most that one ReadFile call is asked for.
constexpr std::size_t kMostPerRead = std::size_t{1} << 30;
/// What the helper reads at once.
constexpr DWORD kPumpChunk = 4096;

Result<std::size_t> EndOrFailure(DWORD error) {
  if (error == ERROR_SUCCESS || error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
    return std::size_t{0};  // the writer has gone and nothing is left
  }
  return SystemFailure(ErrnoOf(error));
}

}  // namespace

/// What the helper has read and not yet given, shared with the helper,
/// which may outlive the reader.
struct BreakablePipeReader::Pump {
  std::mutex Mutex;
  std::deque<unsigned char> Bytes;
  bool Ended = false;
  DWORD Error = ERROR_SUCCESS;
  /// Set while bytes or the end wait to be taken (manual reset).
  OwnedHandle Ready{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  /// The helper's own handle of the pipe.
  OwnedHandle Pipe;

  static void Run(const std::shared_ptr<Pump>& pump) {
    std::array<unsigned char, kPumpChunk> chunk{};
    for (;;) {
      DWORD got = 0;
      const bool read = ::ReadFile(pump->Pipe.Get(), chunk.data(), kPumpChunk, &got, nullptr) != 0;
      const DWORD error = read ? ERROR_SUCCESS : ::GetLastError();
      const std::lock_guard lock(pump->Mutex);
      if (read && got > 0) {
        pump->Bytes.insert(pump->Bytes.end(), chunk.begin(), chunk.begin() + got);
      } else {
        pump->Ended = true;
        pump->Error = error;
      }
      ::SetEvent(pump->Ready.Get());
      if (pump->Ended) {
        return;
      }
    }
  }

  Result<std::size_t> Take(void* data, std::size_t size, HANDLE break_event) {
    for (;;) {
      {
        const std::lock_guard lock(Mutex);
        if (!Bytes.empty()) {
          const std::size_t count = std::min(size, Bytes.size());
          std::copy_n(Bytes.begin(), count, static_cast<unsigned char*>(data));
          Bytes.erase(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(count));
          if (Bytes.empty() && !Ended) {
            ::ResetEvent(Ready.Get());
          }
          return count;
        }
        if (Ended) {
          return EndOrFailure(Error);
        }
      }
      const std::array<HANDLE, 2> events = {Ready.Get(), break_event};
      if (::WaitForMultipleObjects(2, events.data(), FALSE, INFINITE) != WAIT_OBJECT_0) {
        return SystemFailure(EINTR);
      }
    }
  }
};

BreakablePipeReader::BreakablePipeReader() = default;

BreakablePipeReader::~BreakablePipeReader() = default;

void BreakablePipeReader::Reset() { pump_.reset(); }

Result<std::size_t> BreakablePipeReader::Read(void* pipe, void* data, std::size_t size, void* break_event) {
  if (::WaitForSingleObject(break_event, 0) == WAIT_OBJECT_0) {
    return SystemFailure(EINTR);
  }
  if (pump_) {
    return pump_->Take(data, size, break_event);
  }
  const auto most = static_cast<DWORD>(std::min(size, kMostPerRead));
  for (;;) {
    DWORD available = 0;
    if (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == 0) {
      if (::GetLastError() == ERROR_BROKEN_PIPE) {
        return std::size_t{0};
      }
      // Not to be looked into: the helper reads it from now on.
      HANDLE own = nullptr;
      if (::DuplicateHandle(::GetCurrentProcess(), pipe, ::GetCurrentProcess(), &own, 0, FALSE,
                            DUPLICATE_SAME_ACCESS) == 0) {
        return LastFailure();
      }
      pump_ = std::make_shared<Pump>();
      pump_->Pipe = OwnedHandle(own);
      std::thread(Pump::Run, pump_).detach();
      return pump_->Take(data, size, break_event);
    }
    if (available > 0) {
      DWORD got = 0;
      if (::ReadFile(pipe, data, std::min(most, available), &got, nullptr) == 0) {
        return EndOrFailure(::GetLastError());
      }
      return static_cast<std::size_t>(got);
    }
    if (::WaitForSingleObject(break_event, kPipeLookMs) == WAIT_OBJECT_0) {
      return SystemFailure(EINTR);
    }
  }
}

}  // namespace emuload::platform
