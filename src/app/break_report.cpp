#include "app/break_report.h"

#include <cstdio>

#include "link/protocol.h"

namespace emuload::app {
namespace {

/// The board's address lines: A0-A12.
constexpr unsigned kBoardAddressLines = 13;
/// The highest board address, where every pass begins.
constexpr unsigned kTopAddress = link::kMemorySize - 1;

/// "0x0BF4": a board address as the report gives it.
std::string BoardAddress(unsigned address) {
  constexpr std::size_t kDigits = 8;
  char text[kDigits];
  std::snprintf(text, sizeof text, "0x%04X", address);
  return text;
}

}  // namespace

std::string PassBreakReport(std::optional<unsigned> lowest, const link::LinesAtEnd& at_end) {
  std::string report = "stopped ";
  report += lowest ? "at " + BoardAddress(*lowest) : std::string("before the first store");
  report += ": ";
  report += at_end.Board;
  report += lowest ? " holds the image from " + BoardAddress(kTopAddress) + " down to " + BoardAddress(*lowest) +
                         ", below that what it held before"
                   : std::string(" holds what it held before");
  report += at_end.AfterHolds;
  report += "; a new run programs it whole";
  if (at_end.ResetLetsTargetRun) {
    report += ", emuload -reset lets the target run";
  }
  return report;
}

bool BoardHasLine(const LineTestStep& step) { return !step.AddressLine || step.Line < kBoardAddressLines; }

std::string StepName(const LineTestStep& step) {
  return "step " + std::to_string(step.Number) + " of " + std::to_string(kLineTestSteps) + ": " +
         (step.AddressLine ? "address line A" : "data line D") + std::to_string(step.Line);
}

std::string LineTestBreakReport(const LineTestStep& step, const link::LinesAtEnd& at_end) {
  std::string report = "stopped at step " + std::to_string(step.Number) + " of " + std::to_string(kLineTestSteps) +
                       " (" + (step.AddressLine ? "address line A" : "data line D") + std::to_string(step.Line) + "): ";
  report += at_end.LineTest;
  if (at_end.ResetLetsTargetRun) {
    report += "; emuload -reset lets the target run";
  }
  return report;
}

}  // namespace emuload::app
