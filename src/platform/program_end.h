#pragma once

#include <cstdint>

namespace emuload::platform {

/// Thrown by `ExitProgram`, `FatalError` and the break to end the run: the
/// stack unwinds to the program's entry, which leaves the board, the speaker
/// and the terminal in a known state before the process exits with `code`.
struct ProgramEnd {
  std::uint8_t code;
};

/// Where in the program a fatal error was raised, shown as SEGMENT:OFFSET
/// in the runtime error report. Segment is the unit, offset the place in it.
struct FaultSite {
  std::uint16_t segment;
  std::uint16_t offset;
};

/// The code locations of the fatal reports.
namespace fault_sites {
inline constexpr FaultSite kImageRead{0x0001, 0x0120};        ///< reading the image file failed
inline constexpr FaultSite kImageIndex{0x0001, 0x0130};       ///< an image address out of range
inline constexpr FaultSite kBannerIntegrity{0x0001, 0x0040};  ///< the banner table was altered
}  // namespace fault_sites

/// Exit codes of the paths the program handles itself.
namespace exit_codes {
inline constexpr std::uint8_t kCompleted = 0;
inline constexpr std::uint8_t kPortUnavailable = 1;
inline constexpr std::uint8_t kCannotOpenImage = 2;
inline constexpr std::uint8_t kBreak = 255;
}  // namespace exit_codes

/// Fatal error numbers of the program's own checks.
namespace fatal_numbers {
inline constexpr unsigned kRangeCheck = 201;
inline constexpr unsigned kBannerAltered = 240;
}  // namespace fatal_numbers

}  // namespace emuload::platform
