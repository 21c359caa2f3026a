#pragma once

#include <string>

namespace emuload::testing {

/// The banner line that opens every run.
inline const std::string kBannerLine =
    "emuload v1.0.0 - loads 8 KB images into a parallel-port emulator board, resets and tests it. MIT license.\r\n";

inline const std::string kThirtyThreeDots(33, '.');

/// Console output of a completed programming run of `name` with `count` bytes read.
inline std::string ProgrammingRunOutput(const std::string& name, unsigned count) {
  return kBannerLine + "set prg. mode\r\nopen binary file '" + name + "'\r\nread " + std::to_string(count) +
         " bytes\r\n8K programming" + kThirtyThreeDots + "done\r\nWarning: program is not verify\r\nset read mode\r\n" +
         "All done\r\n";
}

/// Console output of a programming run of `name` that halts on its input
/// with `reason` ("can't open file", or what is wrong in a record file).
inline std::string HaltedRunOutput(const std::string& name, const std::string& reason) {
  return kBannerLine + "set prg. mode\r\nopen binary file '" + name + "'\r\n" + reason +
         "\r\nset read mode\r\nprogram halted\a\r\n";
}

inline const std::string kResetRunOutput =
    kBannerLine + "set prg. mode\r\nreseting emulator & MCS\r\nset read mode\r\nAll done\r\n";

inline const std::string kLineTestSteps =
    "set address:   00000000 00000001\r\nstate+address: 01100000\r\n"
    "set address:   00000000 00000010\r\nstate+address: 01100000\r\n"
    "set address:   00000000 00000100\r\nstate+address: 01100000\r\n"
    "set address:   00000000 00001000\r\nstate+address: 01100000\r\n"
    "set address:   00000000 00010000\r\nstate+address: 01100000\r\n"
    "set address:   00000000 00100000\r\nstate+address: 01100000\r\n"
    "set address:   00000000 01000000\r\nstate+address: 01100000\r\n"
    "set address:   00000000 10000000\r\nstate+address: 01100000\r\n"
    "set address:   00000001 00000000\r\nstate+address: 01100001\r\n"
    "set address:   00000010 00000000\r\nstate+address: 01100010\r\n"
    "set address:   00000100 00000000\r\nstate+address: 01100100\r\n"
    "set address:   00001000 00000000\r\nstate+address: 01101000\r\n"
    "set address:   00010000 00000000\r\nstate+address: 01110000\r\n"
    "set address:   00100000 00000000\r\nstate+address: 01100000\r\n"
    "set address:   01000000 00000000\r\nstate+address: 01100000\r\n"
    "set address:   10000000 00000000\r\nstate+address: 01100000\r\n"
    "set data: 00000001\r\n"
    "set data: 00000010\r\n"
    "set data: 00000100\r\n"
    "set data: 00001000\r\n"
    "set data: 00010000\r\n"
    "set data: 00100000\r\n"
    "set data: 01000000\r\n"
    "set data: 10000000\r\n";

/// Lengths of one address step (its address line and its state line), of
/// an address line alone, and of one data step.
inline const std::size_t kAddressLineLength = std::string("set address:   00000000 00000001\r\n").size();
inline const std::size_t kAddressStepLength = kAddressLineLength + std::string("state+address: 01100000\r\n").size();
inline const std::size_t kDataStepLength = std::string("set data: 00000001\r\n").size();

/// The output of the first `steps` address steps of the line test.
inline std::string AddressSteps(std::size_t steps) { return kLineTestSteps.substr(0, steps * kAddressStepLength); }

inline const std::string kLineTestOutput =
    kBannerLine + "set prg. mode\r\n" + kLineTestSteps + "end of test bits\r\nset read mode\r\nAll done\r\n";

}  // namespace emuload::testing
