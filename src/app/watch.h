#pragma once

#include <functional>

#include "app/command_line.h"
#include "app/run_events.h"
#include "link/port.h"
#include "platform/file_watch.h"
#include "platform/services.h"

namespace emuload::app {

/// Ends one run's use of the port and the devices (the board memory saved,
/// the trace closed, the port released, the speaker and the terminal as they
/// were) and gives its final exit code.
using ReleaseDevices = std::function<int(int exit_code)>;

/// The whole program: one run, and with "-watch" after an image file, a new
/// programming run each time the file changes, until Ctrl-C ends the wait
/// (exit code 0). A changed file that is still being written (empty, or
/// records without their end record) starts no run: the watch waits for
/// its next change. A run that fails on its input (exit code 2) waits for the
/// next change too, and so does a failed read; any other failure, or a break during a pass, ends the
/// watch with its code. Between runs the port is released. `events` hears
/// of each run, and of its end with the code.
int RunAndWatch(platform::Services& services, const CommandLine& command_line, link::PortSource& ports,
                platform::FileWatch& watch, const ReleaseDevices& release, RunEvents& events = NoEvents());

}  // namespace emuload::app
