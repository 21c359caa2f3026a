// The devices of Linux: the one file that names them.
#include <cstdlib>

#include "assembly/system_devices.h"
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

class PosixRunDevices final : public RunDevices {
 public:
  explicit PosixRunDevices(const platform::BreakSignal& brk) : watch_(brk) {}
  platform::Clock& Time() override { return clock_; }
  platform::Speaker& Sound() override { return speaker_; }
  platform::BlockFiles& Files() override { return files_; }
  void CloseFiles() override { files_.Close(); }
  platform::FileWatch& Watch() override { return watch_; }

 private:
  platform::MonotonicClock clock_;
  platform::LinuxSpeaker speaker_;
  platform::PosixBlockFiles files_;
  platform::InotifyFileWatch watch_;
};

class PosixTerminal final : public TerminalDevices {
 public:
  platform::Console& Output() override { return console_; }
  platform::Keyboard& Keys() override { return keyboard_; }
  platform::BreakSignal& Break() override { return break_; }

 private:
  platform::PosixConsole console_;
  platform::TerminalKeyboard keyboard_;
  platform::ProcessBreakSignal break_;
};

}  // namespace

std::unique_ptr<RunDevices> MakeRunDevices(const platform::BreakSignal& brk) {
  return std::make_unique<PosixRunDevices>(brk);
}

std::unique_ptr<TerminalDevices> PrepareTerminal() {
  platform::EnsureStandardStreams();
  platform::InstallSignalHandlers();
  return std::make_unique<PosixTerminal>();
}

std::vector<std::string> ProgramWords(int argc, char** argv) { return {argv + 1, argv + argc}; }

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace emuload::assembly
