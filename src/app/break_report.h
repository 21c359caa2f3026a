#pragma once

#include <optional>
#include <string>

#include "app/run_events.h"
#include "link/port.h"

namespace emuload::app {

/// What a break in the programming pass left on the board, for standard
/// error: where the pass stopped (`lowest`, the lowest board address
/// stored, from the top down; nothing when no store had gone out), what the
/// board holds and in which mode, in the words `at_end` that the port gives
/// for what it leaves the board in, and what to do next.
[[nodiscard]] std::string PassBreakReport(std::optional<unsigned> lowest, const link::LinesAtEnd& at_end);

/// What a break in the line test left on the board: the step it stopped
/// at, whose pattern the board holds, in the words true for the port.
[[nodiscard]] std::string LineTestBreakReport(const LineTestStep& step, const link::LinesAtEnd& at_end);

/// The step as the line test names it: "step 3 of 24: address line A2".
[[nodiscard]] std::string StepName(const LineTestStep& step);

/// Whether the board has the address line of `step` (A0-A12); the line
/// test walks A13-A15 too, which light nothing.
[[nodiscard]] bool BoardHasLine(const LineTestStep& step);

}  // namespace emuload::app
