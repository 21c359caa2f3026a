// emuload: loads an 8 KB image into an emulator board on the parallel port,
// resets the board, or walks a test bit across its lines.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_flow.h"
#include "app/program_state.h"
#include "app/watch.h"
#include "platform/arguments.h"
#include "platform/block_files.h"
#include "platform/break_signal.h"
#include "platform/console.h"
#include "platform/file_watch.h"
#include "platform/keyboard.h"
#include "platform/monotonic_clock.h"
#include "platform/services.h"
#include "platform/speaker.h"
#include "platform/standard_streams.h"
#include "port/device_ports.h"

int main(int argc, char** argv) {
  using namespace emuload;
  // Before anything is opened: no file may take a standard stream's number.
  platform::EnsureStandardStreams();
  platform::InstallSignalHandlers();

  platform::PosixConsole console;
  platform::MonotonicClock clock;
  platform::LinuxSpeaker speaker;
  platform::TerminalKeyboard keyboard;
  platform::PosixBlockFiles files;
  platform::ProcessBreakSignal break_signal;
  platform::Services services(platform::Devices{console, clock, speaker, keyboard, files, break_signal});
  const platform::Arguments arguments(std::vector<std::string>(argv + 1, argv + argc));
  port::DevicePorts ports({std::getenv("EMULOAD_PORT"), std::getenv("EMULOAD_TRACE"), app::ImageFileOf(arguments)},
                          clock, console);

  platform::InotifyFileWatch watch;
  // Whatever way a run ended, the speaker is silent, the terminal is as it
  // was, and the board's memory and the trace are saved.
  const app::FinishRun finish = [&](int code) {
    speaker.ToneOff();
    keyboard.Restore();
    return ports.Finish(code);
  };
  return app::RunAndWatch(services, arguments, ports, watch, finish);
}
