// emuload: loads an 8 KB image into an emulator board on the parallel port,
// resets the board, or walks a test bit across its lines.
#include <memory>

#include "app/command_line.h"
#include "assembly/real_run.h"
#include "assembly/system_devices.h"
#include "platform/arguments.h"

int main(int argc, char** argv) {
  using namespace emuload;
  // Before anything is opened: no file may take a standard stream's number.
  const std::unique_ptr<assembly::TerminalDevices> terminal = assembly::PrepareTerminal();
  const app::CommandLine command_line = app::ReadCommandLine(platform::Arguments(assembly::ProgramWords(argc, argv)));
  return assembly::RunWithRealDevices(
      {terminal->Output(), terminal->Keys(), terminal->Break(), app::NoEvents()}, command_line,
      {assembly::EnvironmentValue("EMULOAD_PORT"), assembly::EnvironmentValue("EMULOAD_TRACE")});
}
