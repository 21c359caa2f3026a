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

std::string PassBreakReport(std::optional<unsigned> lowest, link::LinesAtEnd at_end) {
  std::string report = "stopped ";
  report += lowest ? "at " + BoardAddress(*lowest) : std::string("before the first store");
  report += ": ";
  const std::string holds = lowest ? "holds the image from " + BoardAddress(kTopAddress) + " down to " +
                                         BoardAddress(*lowest) + ", below that what it held before"
                                   : std::string("holds what it held before");
  switch (at_end) {
    case link::LinesAtEnd::Held:
      return report + "the board is in programming mode and " + holds +
             "; a new run programs it whole, emuload -reset lets the target run";
    case link::LinesAtEnd::ReadMode:
      return report + "the board " + holds +
             ", and its lines fall back to read mode, so the target runs on that; a new run programs it whole";
    case link::LinesAtEnd::LetGo:
      return report + "the board " + holds +
             ", and the adapter no longer drives its lines, which rest where the board pulls them; a new run "
             "programs it whole, emuload -reset lets the target run";
    case link::LinesAtEnd::Simulated:
      return report + "the simulated board " + holds + " (a sim:FILE memory is saved so); a new run programs it whole";
  }
  return report;
}

bool BoardHasLine(const LineTestStep& step) { return !step.AddressLine || step.Line < kBoardAddressLines; }

std::string StepName(const LineTestStep& step) {
  return "step " + std::to_string(step.Number) + " of " + std::to_string(kLineTestSteps) + ": " +
         (step.AddressLine ? "address line A" : "data line D") + std::to_string(step.Line);
}

std::string LineTestBreakReport(const LineTestStep& step, link::LinesAtEnd at_end) {
  std::string report = "stopped at step " + std::to_string(step.Number) + " of " + std::to_string(kLineTestSteps) +
                       " (" + (step.AddressLine ? "address line A" : "data line D") + std::to_string(step.Line) + ")";
  switch (at_end) {
    case link::LinesAtEnd::Held:
      return report +
             ": the board is in programming mode with that step's pattern latched; emuload -reset lets "
             "the target run";
    case link::LinesAtEnd::ReadMode:
      return report + ": the lines fall back to read mode, and the target runs";
    case link::LinesAtEnd::LetGo:
      return report +
             ": the adapter no longer drives the lines, which rest where the board pulls them; emuload "
             "-reset lets the target run";
    case link::LinesAtEnd::Simulated:
      return report + ": the simulated board was in programming mode with that step's pattern latched";
  }
  return report;
}

}  // namespace emuload::app
