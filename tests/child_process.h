#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace emuload::testing {

/// The user and group id of nobody, whom the permission tests run as.
inline constexpr uid_t kNobody = 65534;

/// Takes nobody's ids, without root's other groups; for a child after fork.
inline bool BecomeNobody() { return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; }

/// Whether nobody may run `path`: asked as nobody, in a child, so every
/// folder on the way and the file's own mode count.
inline bool NobodyCanRun(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::_exit(BecomeNobody() && ::access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// `binary` where nobody can run it: itself when nobody can reach it, else
/// a copy in a folder of this process's that every user may enter. The
/// build may lie where only its owner can go (a clone in root's home, a
/// private temporary folder). One copy a binary, removed with the process.
inline std::string RunnableByNobody(const std::string& binary) {
  static std::map<std::string, std::string> copies;
  static const TempDir shared;
  if (NobodyCanRun(binary)) {
    return binary;
  }
  const auto known = copies.find(binary);
  if (known != copies.end()) {
    return known->second;
  }
  // Numbered, as two binaries may share a name.
  std::string copy =
      shared.Path(std::to_string(copies.size()) + "-" + std::filesystem::path(binary).filename().string());
  std::error_code ignored;
  std::filesystem::permissions(shared.Path(""), std::filesystem::perms(0755), ignored);
  std::filesystem::copy_file(binary, copy, ignored);
  std::filesystem::permissions(copy, std::filesystem::perms(0755), ignored);
  copies.emplace(binary, copy);
  return copy;
}

/// How a child process ended and what it printed.
struct ChildResult {
  int Code = -1;  ///< exit code, or -1 when a signal ended it
  int Signal = 0;
  std::string Out;
  std::string Err;
};

/// The emuload binary run as a child process with pipes on its standard
/// output and error, chosen environment variables and standard input.
class Child {
 public:
  struct Options {
    std::map<std::string, std::string> Env;  ///< EMULOAD_* settings; others are cleared
    std::optional<std::string> StdinPath;    ///< default /dev/null
    std::optional<std::string> StdinData;    ///< fed through a pipe, then closed
    bool AsNobody = false;                   ///< as root: run as nobody, from a copy where needed (permission tests)
    std::optional<std::string> StdoutPath;   ///< standard output to this file instead of a pipe
    bool StdinPipe = false;                  ///< standard input from a pipe fed by `WriteInput`
    std::vector<int> Closed;                 ///< standard streams (0, 1, 2) closed before exec
  };

  /// Runs `binary` (the emuload under test unless given) with `args`.
  Child(const std::vector<std::string>& args, const Options& options, std::string binary = EMULOAD_BINARY) {
    const bool as_nobody = options.AsNobody && ::geteuid() == 0;
    if (as_nobody) {
      binary = RunnableByNobody(binary);
    }
    int out[2];
    int err[2];
    int in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
      return;
    }
    if ((options.StdinData || options.StdinPipe) && ::pipe2(in, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      if (options.StdinData || options.StdinPipe) {
        ::dup2(in[0], 0);
      } else {
        const int fd = ::open(options.StdinPath.value_or("/dev/null").c_str(), O_RDONLY);
        ::dup2(fd, 0);
      }
      if (options.StdoutPath) {
        const int fd = ::open(options.StdoutPath->c_str(), O_WRONLY);
        ::dup2(fd, 1);
      } else {
        ::dup2(out[1], 1);
      }
      ::dup2(err[1], 2);
      ::unsetenv("EMULOAD_PORT");
      ::unsetenv("EMULOAD_TRACE");
      for (const int fd : options.Closed) {
        ::close(fd);
      }
      for (const auto& [name, value] : options.Env) {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
      if (as_nobody && !BecomeNobody()) {
        ::_exit(126);
      }
      std::vector<char*> argv;
      argv.push_back(binary.data());
      std::vector<std::string> copy = args;
      for (auto& a : copy) {
        argv.push_back(a.data());
      }
      argv.push_back(nullptr);
      ::execve(binary.c_str(), argv.data(), environ);
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    if (options.StdinData) {
      ::close(in[0]);
      const std::string& data = *options.StdinData;
      [[maybe_unused]] ssize_t ignored = ::write(in[1], data.data(), data.size());
      ::close(in[1]);
    } else if (options.StdinPipe) {
      ::close(in[0]);
      in_fd_ = in[1];
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    CloseOut();
    if (err_fd_ >= 0) {
      ::close(err_fd_);
    }
    if (in_fd_ >= 0) {
      ::close(in_fd_);
    }
  }

  /// Reads standard output until `done` says so or the output ends.
  void ReadUntil(const std::function<bool(const std::string&)>& done) {
    char buffer[4096];
    while (out_fd_ >= 0 && !done(result_.Out)) {
      const ssize_t got = ::read(out_fd_, buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      result_.Out.append(buffer, static_cast<std::size_t>(got));
    }
  }

  void Signal(int signal_number) { ::kill(pid_, signal_number); }
  [[nodiscard]] pid_t Pid() const { return pid_; }

  /// Feeds standard input (with `Options::StdinPipe`).
  void WriteInput(const std::string& data) {
    [[maybe_unused]] const ssize_t ignored = ::write(in_fd_, data.data(), data.size());
  }

  /// Reads standard error until `done` says so, the output ends or
  /// `timeout_ms` pass; gives whether `done` said so.
  bool ReadErrUntil(const std::function<bool(const std::string&)>& done, int timeout_ms) {
    char buffer[4096];
    for (int waited = 0; err_fd_ >= 0 && !done(result_.Err) && waited < timeout_ms;) {
      pollfd p{err_fd_, POLLIN, 0};
      constexpr int kStepMs = 20;
      if (::poll(&p, 1, kStepMs) == 1) {
        const ssize_t got = ::read(err_fd_, buffer, sizeof buffer);
        if (got <= 0) {
          break;
        }
        result_.Err.append(buffer, static_cast<std::size_t>(got));
      } else {
        waited += kStepMs;
      }
    }
    return done(result_.Err);
  }

  /// Waits up to `timeout_ms` for the child to end; gives whether it did.
  /// The kernel tells the end through a pidfd, which becomes readable then
  /// (opened by its system call: glibc 2.36's header lacks C linkage).
  bool WaitForExit(int timeout_ms) {
    const auto pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd >= 0) {
      pollfd ended{pidfd, POLLIN, 0};
      (void)::poll(&ended, 1, timeout_ms);
      ::close(pidfd);
    }
    return Exited();
  }

  /// Whether the child has ended already (it is then reaped by `Finish`).
  bool Exited() {
    siginfo_t info{};
    info.si_pid = 0;
    ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    return info.si_pid != 0;
  }

  /// Stops reading standard output: the child's next writes meet a closed pipe.
  void CloseOut() {
    if (out_fd_ >= 0) {
      ::close(out_fd_);
    }
    out_fd_ = -1;
  }

  /// Reads the rest of both outputs and waits for the end.
  ChildResult Finish() {
    if (in_fd_ >= 0) {
      ::close(in_fd_);
      in_fd_ = -1;
    }
    std::vector<pollfd> fds;
    char buffer[4096];
    for (;;) {
      fds.clear();
      if (out_fd_ >= 0) {
        fds.push_back({out_fd_, POLLIN, 0});
      }
      if (err_fd_ >= 0) {
        fds.push_back({err_fd_, POLLIN, 0});
      }
      if (fds.empty()) {
        break;
      }
      ::poll(fds.data(), fds.size(), -1);
      for (const pollfd& p : fds) {
        if (p.revents == 0) {
          continue;
        }
        const ssize_t got = ::read(p.fd, buffer, sizeof buffer);
        const bool is_out = p.fd == out_fd_;
        if (got <= 0) {
          ::close(p.fd);
          (is_out ? out_fd_ : err_fd_) = -1;
          continue;
        }
        (is_out ? result_.Out : result_.Err).append(buffer, static_cast<std::size_t>(got));
      }
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    if (WIFEXITED(status)) {
      result_.Code = WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
      result_.Signal = WTERMSIG(status);
    }
    return result_;
  }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int in_fd_ = -1;
  bool reaped_ = false;
  ChildResult result_;
};

inline ChildResult RunChild(const std::vector<std::string>& args, const Child::Options& options) {
  Child child(args, options);
  return child.Finish();
}

}  // namespace emuload::testing
