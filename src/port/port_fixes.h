#pragma once

#include <string>

namespace emuload::port {

/// What a user does about a port that may not be opened: the same words in
/// the open failures and in the port list.

/// A ppdev node that this user may not read and write.
inline constexpr const char* kLpGroupFix = "add yourself to the lp group: sudo adduser $USER lp, then log in again";
/// A ppdev node that is missing, or that no driver serves.
inline constexpr const char* kParportDriversFix = "load the parallel port drivers: sudo modprobe parport_pc ppdev";
/// A parallel port that the kernel knows but that has no ppdev node.
inline constexpr const char* kPpdevDriverFix = "load the ppdev driver: sudo modprobe ppdev";
/// Direct I/O without the right to it.
inline constexpr const char* kPortIoRightFix =
    "direct I/O needs root or the CAP_SYS_RAWIO capability (sudo); the port's /dev/parportN through ppdev needs "
    "neither";
/// Direct I/O by a user who has CAP_SYS_RAWIO but is not root, and so may
/// not make or open the port's lock file, which is root's.
inline constexpr const char* kPortLockRightFix =
    "the lock files are root's: with CAP_SYS_RAWIO but not root, direct I/O takes the port's lock on its ppdev "
    "node instead, which needs the ppdev driver and the lp group: sudo modprobe ppdev; sudo adduser $USER lp; or "
    "run emuload as root with sudo";
/// Direct I/O refused by the system itself, whoever asks (ENOSYS).
inline constexpr const char* kPortIoSystemFix =
    "this system gives no program direct port I/O (a container, or a kernel built without it); the port's "
    "/dev/parportN through ppdev serves instead";
/// Direct I/O on a machine that has no I/O port space.
inline constexpr const char* kPortIoMachineFix = "direct port I/O needs an x86 PC";
/// A USB adapter that is there but may not be opened.
inline constexpr const char* kUdevFix =
    "install the udev rule 60-emuload-ftdi.rules that comes with emuload and add yourself to the plugdev group, then "
    "plug the adapter in again";
/// The line after a real port's open failure.
inline constexpr const char* kSimulatedBoardAdvice =
    "-port=sim (or EMULOAD_PORT=sim) selects the simulated board instead of a real port";

/// The fix for a ppdev node that open(2) or access(2) refused with
/// `error_number`, or empty when there is none to give.
[[nodiscard]] std::string PpdevFix(int error_number);

}  // namespace emuload::port
