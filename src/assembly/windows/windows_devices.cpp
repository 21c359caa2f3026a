// The devices of Windows: the one file that names them.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>

#include "assembly/system_devices.h"
#include "assembly/system_devices_of.h"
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

using SystemRunDevices = RunDevicesOf<platform::WindowsClock, platform::WindowsSpeaker, platform::WindowsBlockFiles,
                                      platform::WindowsFileWatch>;
using SystemTerminal =
    TerminalDevicesOf<platform::WindowsConsole, platform::WindowsKeyboard, platform::WindowsBreakSignal>;

}  // namespace

std::unique_ptr<RunDevices> MakeRunDevices(const platform::BreakSignal& brk) {
  return std::make_unique<SystemRunDevices>(brk);
}

std::unique_ptr<TerminalDevices> PrepareTerminal() {
  platform::EnsureStandardStreams();
  platform::InstallBreakHandler();
  return std::make_unique<SystemTerminal>();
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
