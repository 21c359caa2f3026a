#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace emuload::testing {

/// The host's end of a simulated Arduino's line, raw, for tests that speak
/// the wire themselves.
class HostLine {
 public:
  explicit HostLine(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {
    termios mode{};
    tcgetattr(fd_, &mode);
    cfmakeraw(&mode);
    tcsetattr(fd_, TCSANOW, &mode);
    // What the firmware said before the line was opened (its hello at
    // power-up) is passed over.
    using namespace std::chrono_literals;
    while (!Receive(1, std::chrono::milliseconds(50)).empty()) {
    }
  }
  HostLine(const HostLine&) = delete;
  HostLine& operator=(const HostLine&) = delete;
  ~HostLine() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

  void Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = write(fd_, bytes.data() + done, bytes.size() - done);
      if (put <= 0) {
        return;
      }
      done += static_cast<std::size_t>(put);
    }
  }

  /// Reads until `count` bytes have come or `timeout` has passed.
  std::vector<std::uint8_t> Receive(std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got.size() < count) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        break;
      }
      pollfd wait{fd_, POLLIN, 0};
      if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
        break;
      }
      std::uint8_t buffer[256];
      const ssize_t n = read(fd_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) {
        break;
      }
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

 private:
  int fd_;
};

}  // namespace emuload::testing
