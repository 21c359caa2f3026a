// Timing helper for the emulated-PC test:
//   port_timer loop ppdev DEVICE N   N port writes through ppdev, in the pattern of a pass
//   port_timer loop io BASE N        the same with outb after ioperm
//   port_timer time COMMAND ARGS...  runs COMMAND and reports how long it took
// Each prints one line: "elapsed_ns=... status=...".
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "link/port.h"
#include "platform/ppdev_port.h"

namespace {

std::uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(ts.tv_nsec);
}

/// Control values of one stored byte's 21 writes; the data writes fall between.
constexpr std::uint8_t kStoreControls[14] = {0x06, 0x04, 0x00, 0x04, 0x0C, 0x04, 0x0C,
                                             0x04, 0x0C, 0x04, 0x0C, 0x04, 0x0C, 0x04};

int Loop(emuload::link::Port& port, unsigned long writes) {
  using emuload::link::PortRegister;
  const std::uint64_t start = NowNs();
  unsigned long done = 0;
  while (done < writes) {
    for (int pulse = 0; pulse < 7 && done < writes; ++pulse) {
      port.Write(PortRegister::Data, static_cast<std::uint8_t>(done));
      ++done;
      for (int half = 0; half < 2 && done < writes; ++half) {
        port.Write(PortRegister::Control, kStoreControls[pulse * 2 + half]);
        ++done;
      }
    }
  }
  std::printf("elapsed_ns=%llu status=0 writes=%lu\n", static_cast<unsigned long long>(NowNs() - start), done);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::strcmp(argv[1], "loop") == 0) {
      const unsigned long writes = std::strtoul(argv[4], nullptr, 0);
      std::unique_ptr<emuload::link::Port> port;
      if (std::strcmp(argv[2], "ppdev") == 0) {
        port = std::make_unique<emuload::platform::PpdevPort>(argv[3]);
      } else {
        port = std::make_unique<emuload::platform::IoPort>(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 0)));
      }
      return Loop(*port, writes);
    }
    if (argc >= 3 && std::strcmp(argv[1], "time") == 0) {
      const std::uint64_t start = NowNs();
      const pid_t child = fork();
      if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
      }
      int status = 0;
      waitpid(child, &status, 0);
      std::printf("elapsed_ns=%llu status=%d\n", static_cast<unsigned long long>(NowNs() - start),
                  WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "port_timer: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "usage: port_timer loop ppdev|io DEVICE|BASE N | port_timer time COMMAND ARGS...\n");
  return 2;
}
