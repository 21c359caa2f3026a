#include "app/run_line_test.h"

#include "app/break_report.h"

namespace emuload::app {
namespace {

/// What a person at the terminal is told at `step`: what should be lit,
/// the key that steps on and how to leave.
std::string StepGuidance(const LineTestStep& step) {
  const std::string keys = "; any key for the next step, Ctrl-C to leave";
  if (!BoardHasLine(step)) {
    return StepName(step) + ", which the board does not have: no address line should be high" + keys;
  }
  return StepName(step) + " should be high, the other " + (step.AddressLine ? "address" : "data") + " lines low" + keys;
}

/// The line test's steps, each latched, told and awaited in turn; `step`
/// is the one the board holds, for a break's report.
void WalkLines(platform::Services& services, link::Link& link, RunEvents& events, LineTestStep& step) {
  // Tells `events` (and a person at the terminal) what the step latched, then waits for the key.
  const auto await_key = [&] {
    step.Latched = link.Latched();
    step.DataLines = link.DataLines();
    step.ControlRegister = link.ControlShadow;
    events.LineTestStepped(step);
    if (services.KeysAreTyped()) {
      services.ReportError(StepGuidance(step));
    }
    services.WaitKey();
  };
  for (unsigned bit = 0; bit < kAddressLines; ++bit) {
    ++step.Number;
    step.AddressLine = true;
    step.Line = bit;
    link.SetAddress(static_cast<std::uint16_t>(1U << bit));
    await_key();
  }
  for (unsigned bit = 0; bit < kDataLines; ++bit) {
    ++step.Number;
    step.AddressLine = false;
    step.Line = bit;
    link.SetData(static_cast<std::uint8_t>(1U << bit));
    await_key();
  }
  services.EndKeys();
  services.WriteLine("end of test bits");
}

}  // namespace

void RunLineTest(platform::Services& services, link::Link& link, RunEvents& events) {
  LineTestStep step;
  try {
    WalkLines(services, link, events, step);
  } catch (const platform::ProgramEnd& end) {
    // A break leaves the board with the step's pattern: the report says
    // which, once a step was latched.
    if (end.Code == platform::kBreakExitCode && end.Message.empty() && step.Number > 0) {
      throw platform::ProgramEnd{end.Code, LineTestBreakReport(step, link.AtEnd())};
    }
    throw;
  }
}

}  // namespace emuload::app
