#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/speaker.h"

namespace emuload::platform {

/// The tone on Windows, through Beep on a helper thread of its own: Beep
/// holds its caller for the tone's length, which the run must never wait
/// for, so `ToneOn` and `ToneOff` only tell the helper the pitch and return
/// at once. The helper sounds short stretches while a tone is on, so a tone
/// ends at most one stretch after `ToneOff`. Where Windows has no sound for
/// Beep, it is silence.
class WindowsSpeaker final : public Speaker {
 public:
  /// The length of one stretch of the tone.
  static constexpr std::uint32_t kStretchMs = 40;

  WindowsSpeaker() = default;
  WindowsSpeaker(const WindowsSpeaker&) = delete;
  WindowsSpeaker& operator=(const WindowsSpeaker&) = delete;
  ~WindowsSpeaker() override;

  void ToneOn(std::uint16_t hz) override;
  void ToneOff() override;

 private:
  void Play();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint16_t hz_ = 0;
  bool stopping_ = false;
  std::thread player_;
};

}  // namespace emuload::platform
