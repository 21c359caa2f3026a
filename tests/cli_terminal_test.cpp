// Whole-program runs with standard output on a terminal: when standard
// error shows on the same terminal, a refusal shows once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "expected_output.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

constexpr int kPatienceMs = 10'000;

/// What a run on a terminal showed: the terminal's text, standard error
/// when it went to a pipe of its own, and the exit code.
struct TerminalResult {
  int Code = -1;
  std::string Terminal;
  std::string Err;
};

/// Runs the program with standard output on a new pseudo-terminal (in raw
/// mode, so the bytes are the program's own) and standard error on the same
/// terminal or on a pipe. With `keys`, standard input is the terminal too,
/// and the keys are typed at it; else it is /dev/null.
TerminalResult RunOnTerminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                             bool errors_on_the_terminal, const std::optional<std::string>& keys = std::nullopt) {
  TerminalResult result;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    return result;
  }
  const std::string slave_name = ::ptsname(master);
  // Keys typed before the child has started are taken in raw mode too: not
  // echoed. The terminal is held open here until the child's standard error
  // ends with it, so that the master does not read its end before.
  int held_slave = -1;
  if (keys) {
    held_slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (held_slave < 0 || ::tcgetattr(held_slave, &mode) != 0) {
      return result;
    }
    ::cfmakeraw(&mode);
    ::tcsetattr(held_slave, TCSANOW, &mode);
  }
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) {
    return result;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int slave = ::open(slave_name.c_str(), O_RDWR);
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(keys ? slave : null, 0);
    ::dup2(slave, 1);
    ::dup2(errors_on_the_terminal ? slave : err[1], 2);
    ::unsetenv("EMULOAD_PORT");
    ::unsetenv("EMULOAD_TRACE");
    for (const auto& [name, value] : env) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::string> words = args;
    std::vector<char*> argv{const_cast<char*>(EMULOAD_BINARY)};
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    ::execv(EMULOAD_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(err[1]);
  if (keys && ::write(master, keys->data(), keys->size()) != static_cast<ssize_t>(keys->size())) {
    result.Err = "the keys could not be typed";
  }
  // The terminal's text and standard error until the program has ended
  // and both are drained (the terminal's master reads EIO once the last
  // holder of its other side has closed it).
  char buffer[4096];
  bool master_open = true;
  bool err_open = true;
  constexpr int kStepMs = 20;
  for (int waited = 0; (master_open || err_open) && waited < kPatienceMs; waited += kStepMs) {
    pollfd fds[2] = {{master_open ? master : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
    ::poll(fds, 2, kStepMs);
    if (master_open && fds[0].revents != 0) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      master_open = got > 0;
      if (got > 0) {
        result.Terminal.append(buffer, static_cast<std::size_t>(got));
      }
    }
    if (err_open && fds[1].revents != 0) {
      const ssize_t got = ::read(err[0], buffer, sizeof buffer);
      err_open = got > 0;
      if (got > 0) {
        result.Err.append(buffer, static_cast<std::size_t>(got));
      }
    }
    if (!err_open && held_slave >= 0) {
      ::close(held_slave);
      held_slave = -1;
    }
  }
  if (held_slave >= 0) {
    ::close(held_slave);
  }
  int status = 0;
  const bool ended = ::waitpid(pid, &status, master_open || err_open ? WNOHANG : 0) == pid;
  if (ended) {
    result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ::close(err[0]);
  ::close(master);
  return result;
}

/// A refused record file: on one terminal for both streams the console line
/// alone, since standard error would repeat it; with standard error apart,
/// both as before. A file that cannot be opened keeps its reason on
/// standard error, which the console line does not say, after that line.
TEST_F(Cli, ARefusalShowsOnceWhenBothStreamsAreOneTerminal) {
  const std::string bad = dir.Path("bad.hex");
  { std::ofstream(bad) << ":0300300002337A1F\n:00000001FF\n"; }
  const std::string missing = dir.Path("missing.hex");
  const std::map<std::string, std::string> env = {{"EMULOAD_PORT", "sim:" + board}};
  const std::string refusal = "bad Intel HEX file, line 1: wrong checksum 0x1F, the record needs 0x1E";

  const TerminalResult one = RunOnTerminal({bad, "-nosound"}, env, true);
  EXPECT_EQ(one.Code, 2);
  EXPECT_EQ(one.Terminal, HaltedRunOutput(bad, refusal)) << "the refusal once, and no copy";

  const TerminalResult apart = RunOnTerminal({bad, "-nosound"}, env, false);
  EXPECT_EQ(apart.Code, 2);
  EXPECT_EQ(apart.Terminal, HaltedRunOutput(bad, refusal));
  EXPECT_EQ(apart.Err, "emuload: " + bad + ":1: wrong checksum 0x1F, the record needs 0x1E\n");

  const TerminalResult reason = RunOnTerminal({missing, "-nosound"}, env, true);
  EXPECT_EQ(reason.Code, 2);
  EXPECT_EQ(reason.Terminal, kBannerLine + "set prg. mode\r\nopen binary file '" + missing +
                                 "'\r\ncan't open file\r\nemuload: " + missing +
                                 ": No such file or directory\nset read mode\r\nprogram halted\a\r\n");
  EXPECT_FALSE(std::filesystem::exists(board)) << "a refused run makes no board memory file";
}

/// The line test with its keys typed at a terminal says on standard error,
/// at each step, which step of 24 is shown, what line should be high, the
/// key that steps on and how to leave; the terminal shows what it shows
/// from a pipe.
TEST_F(Cli, TheLineTestAtATerminalGuidesEachStep) {
  const TerminalResult r = RunOnTerminal({"-test"}, {{"EMULOAD_PORT", "sim:" + board}}, false, std::string(24, 'k'));
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Terminal, kLineTestOutput);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < r.Err.size();) {
    const std::size_t end = r.Err.find('\n', at);
    lines.push_back(r.Err.substr(at, end - at));
    at = end == std::string::npos ? r.Err.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), 24U) << r.Err;
  const std::string keys = "; any key for the next step, Ctrl-C to leave";
  EXPECT_EQ(lines[0], "emuload: step 1 of 24: address line A0 should be high, the other address lines low" + keys);
  EXPECT_EQ(lines[9], "emuload: step 10 of 24: address line A9 should be high, the other address lines low" + keys);
  EXPECT_EQ(
      lines[15],
      "emuload: step 16 of 24: address line A15, which the board does not have: no address line should be high" + keys);
  EXPECT_EQ(lines[19], "emuload: step 20 of 24: data line D3 should be high, the other data lines low" + keys);
}

}  // namespace
}  // namespace emuload::testing
