#pragma once

#include <cstdint>

#include "platform/program_end.h"

namespace emuload::app {

/// Exit codes of the paths the program handles itself.
namespace exit_codes {
inline constexpr std::uint8_t kCompleted = 0;
inline constexpr std::uint8_t kPortUnavailable = platform::kFailureExitCode;
inline constexpr std::uint8_t kCannotOpenImage = 2;
inline constexpr std::uint8_t kBreak = platform::kBreakExitCode;
}  // namespace exit_codes

/// The code locations of the fatal reports.
namespace fault_sites {
inline constexpr platform::FaultSite kImageRead{0x0001, 0x0120};        ///< reading the image file failed
inline constexpr platform::FaultSite kImageIndex{0x0001, 0x0130};       ///< an image address out of range
inline constexpr platform::FaultSite kBannerIntegrity{0x0001, 0x0040};  ///< the banner table was altered
}  // namespace fault_sites

/// Fatal error numbers of the program's own checks.
namespace fatal_numbers {
/// The numbers below this are the system's error numbers of a failed read.
inline constexpr unsigned kFirstOwn = 200;
inline constexpr unsigned kRangeCheck = 201;
inline constexpr unsigned kBannerAltered = 240;
}  // namespace fatal_numbers

namespace exit_codes {
/// Whether a run that ended with `code` failed on its image file: it could
/// not be opened or used (2), or reading it failed (the system's error
/// number, below the program's own fatal numbers). A read that fails with
/// EPERM (1) cannot be told from a port that cannot be used.
inline constexpr bool FailedOnTheImage(int code) {
  return code >= kCannotOpenImage && code < static_cast<int>(fatal_numbers::kFirstOwn);
}
}  // namespace exit_codes

}  // namespace emuload::app
