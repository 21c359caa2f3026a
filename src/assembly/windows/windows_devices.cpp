// The devices of Windows: the one file that names them.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>

#include "assembly/system_devices.h"
#include "platform/standard_streams.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_block_files.h"
#include "platform/windows/windows_break_signal.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_file_watch.h"
#include "platform/windows/windows_keyboard.h"
#include "platform/windows/windows_speaker.h"

namespace emuload::assembly {
namespace {

class WindowsRunDevices final : public RunDevices {
 public:
  explicit WindowsRunDevices(const platform::BreakSignal& brk) : watch_(brk) {}
  platform::Clock& Time() override { return clock_; }
  platform::Speaker& Sound() override { return speaker_; }
  platform::BlockFiles& Files() override { return files_; }
  void CloseFiles() override { files_.Close(); }
  platform::FileWatch& Watch() override { return watch_; }

 private:
  platform::WindowsClock clock_;
  platform::WindowsSpeaker speaker_;
  platform::WindowsBlockFiles files_;
  platform::WindowsFileWatch watch_;
};

class WindowsTerminal final : public TerminalDevices {
 public:
  platform::Console& Output() override { return console_; }
  platform::Keyboard& Keys() override { return keyboard_; }
  platform::BreakSignal& Break() override { return break_; }

 private:
  platform::WindowsConsole console_;
  platform::WindowsKeyboard keyboard_;
  platform::WindowsBreakSignal break_;
};

}  // namespace

std::unique_ptr<RunDevices> MakeRunDevices(const platform::BreakSignal& brk) {
  return std::make_unique<WindowsRunDevices>(brk);
}

std::unique_ptr<TerminalDevices> PrepareTerminal() {
  platform::EnsureStandardStreams();
  platform::InstallBreakHandler();
  return std::make_unique<WindowsTerminal>();
}

// The command line as Windows keeps it, in UTF-16, so that a name outside
// the ANSI code page arrives whole (the narrow argv has it as '?').
std::vector<std::string> ProgramWords(int argc, char** argv) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) {
    return {argv + 1, argv + argc};
  }
  std::vector<std::string> utf8;
  for (int i = 1; i < count; ++i) {
    utf8.push_back(platform::Utf8Of(words[i]));
  }
  ::LocalFree(static_cast<void*>(words));
  return utf8;
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const wchar_t* value = ::_wgetenv(platform::WideOf(name).c_str());
  return value != nullptr ? std::optional<std::string>(platform::Utf8Of(value)) : std::nullopt;
}

}  // namespace emuload::assembly
