#pragma once

#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/run_events.h"
#include "platform/break_signal.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "port/port_choice.h"

namespace emuload::assembly {

/// What the front end of a run brings: where the console text goes, where
/// the keys come from, what breaks the run, and who hears its events. The
/// command line brings the terminal and the signals, the window its own.
struct FrontEnd {
  platform::Console& Output;
  platform::Keyboard& Keys;
  platform::BreakSignal& Break;
  app::RunEvents& Events;
};

/// The port and the trace, as EMULOAD_PORT and EMULOAD_TRACE name them
/// (nothing for unset), or a port already chosen, which `Port` then names.
struct PortNames {
  std::optional<std::string> Port;
  std::optional<std::string> Trace;
  std::optional<port::PortChoice> Chosen = std::nullopt;
};

/// The one place that builds the real devices of a run (clock, speaker,
/// files, the port with its trace, the file watch) around `front_end`,
/// carries out what `command_line` asks for, with a watch where it asks for
/// one, and releases everything on every way the run ends. Gives the exit code.
int RunWithRealDevices(const FrontEnd& front_end, const app::CommandLine& command_line, const PortNames& names);

}  // namespace emuload::assembly
