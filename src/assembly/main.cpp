// emuload: loads an 8 KB image into an emulator board on the parallel port,
// resets the board, or walks a test bit across its lines.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/command_line.h"
#include "assembly/real_run.h"
#include "assembly/system_devices.h"
#include "platform/arguments.h"

namespace {

/// Whether `path` names a file that exists, other than a folder.
bool NamesAFile(const std::string& path) {
  std::error_code failed;
  const std::filesystem::file_status status = std::filesystem::status(path, failed);
  return !failed && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace emuload;
  // Before anything is opened: no file may take a standard stream's number.
  const std::unique_ptr<assembly::TerminalDevices> terminal = assembly::PrepareTerminal();
  const app::CommandLine command_line =
      app::ReadCommandLine(platform::Arguments(assembly::ProgramWords(argc, argv)), NamesAFile);
  return assembly::RunWithRealDevices(
      {terminal->Output(), terminal->Keys(), terminal->Break(), app::NoEvents()}, command_line,
      {assembly::EnvironmentValue("EMULOAD_PORT"), assembly::EnvironmentValue("EMULOAD_TRACE")});
}
