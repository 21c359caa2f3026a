// Timing helper for the emulated-PC test:
//   port_timer loop ppdev DEVICE N   N port writes through ppdev, in the pattern of a pass
//   port_timer loop io BASE N        the same with outb after ioperm
//   port_timer loop gpio CHIP N      the same on a GPIO chip's default lines ("-" for the header chip)
//   port_timer time COMMAND ARGS...  runs COMMAND and reports how long it took
// Each prints one line: "elapsed_ns=... status=...".
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bare_store.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/posix_console.h"
#include "platform/program_end.h"
#include "port/gpio_port.h"
#include "port/io_port.h"
#include "port/linux_gpio.h"
#include "port/ppdev_port.h"

namespace {

using emuload::platform::MonotonicNowNs;

/// `writes` port writes as stores from address 8191 down, as a pass makes them.
int Loop(emuload::link::Port& port, unsigned long writes) {
  if (writes % emuload::tools::kWritesPerStore != 0) {
    std::fprintf(stderr, "port_timer: the count must be a multiple of %lu\n", emuload::tools::kWritesPerStore);
    return 2;
  }
  const std::uint64_t start = MonotonicNowNs();
  unsigned address = 8191;
  for (unsigned long store = 0; store < writes / emuload::tools::kWritesPerStore; ++store) {
    emuload::tools::BareStore(port, static_cast<std::uint8_t>(address), address);
    address = (address - 1) & 0x1FFF;
  }
  std::printf("elapsed_ns=%llu status=0 writes=%lu\n", static_cast<unsigned long long>(MonotonicNowNs() - start),
              writes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::strcmp(argv[1], "loop") == 0) {
      const unsigned long writes = std::strtoul(argv[4], nullptr, 0);
      emuload::platform::PosixConsole console;
      emuload::Result<std::unique_ptr<emuload::link::Port>> port = emuload::Failure{};
      if (std::strcmp(argv[2], "ppdev") == 0) {
        port = emuload::port::PpdevPort::Open(argv[3], console);
      } else if (std::strcmp(argv[2], "gpio") == 0) {
        emuload::port::GpioChoice chip;
        chip.Chip = std::strcmp(argv[3], "-") == 0 ? "" : argv[3];
        port = emuload::port::GpioPort::Open(chip, emuload::port::LinuxGpio());
      } else {
        port = emuload::port::IoPort::Open(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 0)), console);
      }
      if (!port) {
        std::fprintf(stderr, "port_timer: %s\n", port.Error().Reason.c_str());
        return 1;
      }
      return Loop(**port, writes);
    }
    if (argc >= 3 && std::strcmp(argv[1], "time") == 0) {
      const std::uint64_t start = MonotonicNowNs();
      const pid_t child = fork();
      if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
      }
      int status = 0;
      waitpid(child, &status, 0);
      std::printf("elapsed_ns=%llu status=%d\n", static_cast<unsigned long long>(MonotonicNowNs() - start),
                  WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      return 0;
    }
  } catch (const emuload::platform::ProgramEnd& end) {
    std::fprintf(stderr, "port_timer: %s\n", end.Message.c_str());
    return 1;
  }
  std::fprintf(stderr, "usage: port_timer loop ppdev|io|gpio DEVICE|BASE|CHIP N | port_timer time COMMAND ARGS...\n");
  return 2;
}
