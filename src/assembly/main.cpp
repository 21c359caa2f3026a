// emuload: loads an 8 KB image into an emulator board on the parallel port,
// resets the board, or walks a test bit across its lines.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "assembly/real_run.h"
#include "platform/arguments.h"
#include "platform/posix_console.h"
#include "platform/process_break_signal.h"
#include "platform/standard_streams.h"
#include "platform/terminal_keyboard.h"

namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace emuload;
  // Before anything is opened: no file may take a standard stream's number.
  platform::EnsureStandardStreams();
  platform::InstallSignalHandlers();

  platform::PosixConsole console;
  platform::TerminalKeyboard keyboard;
  platform::ProcessBreakSignal break_signal;
  const app::CommandLine command_line =
      app::ReadCommandLine(platform::Arguments(std::vector<std::string>(argv + 1, argv + argc)));
  return assembly::RunWithRealDevices({console, keyboard, break_signal, app::NoEvents()}, command_line,
                                      {Environment("EMULOAD_PORT"), Environment("EMULOAD_TRACE")});
}
