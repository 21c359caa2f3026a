// The -info report of one image file, for the system tests: decodes it as
// emuload does and prints what `app::RunInfo` prints.
// usage: image_info FILE [BASE]   (BASE as C writes it: 0xE000 or 57344)
#include <cstdlib>
#include <string>

#include "app/info_run.h"
#include "platform/block_files.h"
#include "platform/break_signal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/services.h"
#include "platform/speaker.h"

int main(int argc, char** argv) {
  using namespace emuload;
  if (argc < 2 || argc > 3) {
    return 64;  // EX_USAGE
  }
  const std::uint32_t base = argc == 3 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0)) : 0;
  platform::PosixConsole console;
  platform::MonotonicClock clock;
  platform::LinuxSpeaker speaker;
  platform::TerminalKeyboard keyboard;
  platform::PosixBlockFiles files;
  platform::ProcessBreakSignal break_signal;
  platform::Services services(platform::Devices{console, clock, speaker, keyboard, files, break_signal});
  try {
    return app::RunInfo(services, argv[1], base);
  } catch (const platform::ProgramEnd& end) {
    return end.Code;
  }
}
