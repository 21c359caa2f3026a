// The devices of Linux: the one file that names them.
#include <cstdlib>

#include "assembly/system_devices.h"
#include "assembly/system_devices_of.h"
#include "platform/inotify_file_watch.h"
#include "platform/linux_speaker.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_block_files.h"
#include "platform/posix_console.h"
#include "platform/process_break_signal.h"
#include "platform/standard_streams.h"
#include "platform/terminal_keyboard.h"

namespace emuload::assembly {
namespace {

using SystemRunDevices = RunDevicesOf<platform::MonotonicClock, platform::LinuxSpeaker, platform::PosixBlockFiles,
                                      platform::InotifyFileWatch>;
using SystemTerminal =
    TerminalDevicesOf<platform::PosixConsole, platform::TerminalKeyboard, platform::ProcessBreakSignal>;

}  // namespace

std::unique_ptr<RunDevices> MakeRunDevices(const platform::BreakSignal& brk) {
  return std::make_unique<SystemRunDevices>(brk);
}

std::unique_ptr<TerminalDevices> PrepareTerminal() {
  platform::EnsureStandardStreams();
  platform::InstallSignalHandlers();
  return std::make_unique<SystemTerminal>();
}

std::vector<std::string> ProgramWords(int argc, char** argv) { return {argv + 1, argv + argc}; }

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace emuload::assembly
