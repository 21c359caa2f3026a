#pragma once

// The system's own classes behind the contracts that the twins of both
// systems keep (the memory file, the image files, the watch), for the
// typed suites that run on Linux against the POSIX classes and under Wine
// against the Windows ones; and the break as each system raises it to end
// a wait on another thread.
#include <pthread.h>

#include <array>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "platform/break_signal.h"

#ifdef _WIN32
#include <windows.h>

#include "board/windows/windows_memory_file.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_block_files.h"
#include "platform/windows/windows_break_signal.h"
#include "platform/windows/windows_file_watch.h"
#else
#include <unistd.h>

#include <csignal>

#include "board/posix_memory_file.h"
#include "platform/inotify_file_watch.h"
#include "platform/posix_block_files.h"
#endif

namespace emuload::testing {

using ThreadId = std::thread::native_handle_type;

#ifdef _WIN32

/// The break as the console's handler raises it: the flag and the event
/// that every wait waits on.
class ContractBreak final : public platform::BreakSignal {
 public:
  ContractBreak() { Clear(); }
  ContractBreak(const ContractBreak&) = delete;
  ContractBreak& operator=(const ContractBreak&) = delete;
  ~ContractBreak() override { Clear(); }
  [[nodiscard]] bool Requested() const override { return system_.Requested(); }
  void Clear() override { system_.Clear(); }
  /// Raises the break; every waiting thread sees it.
  void Raise(ThreadId /*waiting*/) { platform::RaiseBreak(); }
  static ThreadId Self() { return ::pthread_self(); }

 private:
  platform::WindowsBreakSignal system_;
};

/// A pipe that a test writes and the image files read by its name: a named
/// pipe's server end, which the files open as its client.
class ContractPipe {
 public:
  ContractPipe() {
    static std::atomic<int> count{0};
    name_ = R"(\\.\pipe\emuload-contract-)" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++count);
    server_ = ::CreateNamedPipeW(platform::WideOf(name_).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                 kBufferBytes, kBufferBytes, 0, nullptr);
  }
  ContractPipe(const ContractPipe&) = delete;
  ContractPipe& operator=(const ContractPipe&) = delete;
  ~ContractPipe() { Close(); }
  [[nodiscard]] const std::string& Name() const { return name_; }
  /// Writes `bytes`, once the reader has opened the pipe.
  bool Write(std::string_view bytes) {
    if (!connected_) {
      connected_ = ::ConnectNamedPipe(server_, nullptr) != 0 || ::GetLastError() == ERROR_PIPE_CONNECTED;
    }
    DWORD written = 0;
    return connected_ && ::WriteFile(server_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
           written == bytes.size();
  }
  /// The writer goes: the reader reads what is left, then the end.
  void Close() {
    if (server_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(server_);
      server_ = INVALID_HANDLE_VALUE;
    }
  }

 private:
  static constexpr DWORD kBufferBytes = 65536;
  std::string name_;
  HANDLE server_ = INVALID_HANDLE_VALUE;
  bool connected_ = false;
};

struct SystemTwins {
  using MemoryFile = board::WindowsMemoryFile;
  using BlockFiles = platform::WindowsBlockFiles;
  using FileWatch = platform::WindowsFileWatch;
  using Break = ContractBreak;
  using Pipe = ContractPipe;
};

#else

/// The break as a signal raises it: the flag, and SIGUSR1 sent to the
/// waiting thread (caught without SA_RESTART, as the program's handlers
/// are), so that a blocked call returns EINTR.
class ContractBreak final : public platform::BreakSignal {
 public:
  ContractBreak() {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &saved_);
  }
  ContractBreak(const ContractBreak&) = delete;
  ContractBreak& operator=(const ContractBreak&) = delete;
  ~ContractBreak() override { ::sigaction(SIGUSR1, &saved_, nullptr); }
  [[nodiscard]] bool Requested() const override { return raised_; }
  void Clear() override { raised_ = false; }
  void Raise(ThreadId waiting) {
    raised_ = true;
    ::pthread_kill(waiting, SIGUSR1);
  }
  static ThreadId Self() { return ::pthread_self(); }

 private:
  std::atomic<bool> raised_{false};
  struct sigaction saved_ {};
};

/// A pipe that a test writes and the image files read by its name
/// (/dev/fd/N).
class ContractPipe {
 public:
  ContractPipe() {
    if (::pipe(fds_.data()) != 0) {
      fds_ = {-1, -1};
    }
  }
  ContractPipe(const ContractPipe&) = delete;
  ContractPipe& operator=(const ContractPipe&) = delete;
  ~ContractPipe() {
    Close();
    if (fds_[0] >= 0) {
      ::close(fds_[0]);
    }
  }
  [[nodiscard]] std::string Name() const { return "/dev/fd/" + std::to_string(fds_[0]); }
  bool Write(std::string_view bytes) {
    return ::write(fds_[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  void Close() {
    if (fds_[1] >= 0) {
      ::close(fds_[1]);
      fds_[1] = -1;
    }
  }

 private:
  std::array<int, 2> fds_{};
};

struct SystemTwins {
  using MemoryFile = board::PosixMemoryFile;
  using BlockFiles = platform::PosixBlockFiles;
  using FileWatch = platform::InotifyFileWatch;
  using Break = ContractBreak;
  using Pipe = ContractPipe;
};

#endif

}  // namespace emuload::testing
