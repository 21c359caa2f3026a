#pragma once

#include <cstdint>
#include <string>

namespace emuload::platform {

/// Thrown to end the run: by `ExitProgram`, `FatalError`, the break, and a
/// device that fails mid-run. The stack unwinds to the program's entry,
/// which leaves the board, the speaker and the terminal in a known state
/// before the process exits with `Code`.
struct ProgramEnd {
  std::uint8_t Code;
  /// One line for standard error saying why the run ended; empty for none.
  std::string Message;
};

/// Where in the program a fatal error was raised, shown as SEGMENT:OFFSET
/// in the runtime error report. Segment is the unit, offset the place in it.
struct FaultSite {
  std::uint16_t Segment;
  std::uint16_t Offset;
};

/// Exit code of a run ended by a break (Ctrl-C and the termination signals).
inline constexpr std::uint8_t kBreakExitCode = 255;
/// Exit code of a run that the machine kept from its work: a port, a
/// setting, a file of the tool's own that could not be used.
inline constexpr std::uint8_t kFailureExitCode = 1;

}  // namespace emuload::platform
