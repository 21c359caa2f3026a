#pragma once

#include <cstdint>

namespace emuload::platform {

/// The PC speaker. An interface so it can be mocked out for tests.
class Speaker {
 public:
  virtual ~Speaker() = default;
  /// A square wave of `hz` until `ToneOff`; a second call changes the pitch with no gap.
  virtual void ToneOn(std::uint16_t hz) = 0;
  virtual void ToneOff() = 0;
};

}  // namespace emuload::platform
