/*
 * Sounds a tone on a helper thread steered through hz_ and stopping_, both guarded by mutex_, with
 * changed_ to wake it. The first pitch other than 0 starts the helper, which then waits between
 * tones until the destructor stops and joins it.
 */
#include "platform/windows/windows_speaker.h"

#include <windows.h>

#include "platform/signal_free_thread.h"

namespace emuload::platform {
namespace {

/// Beep's range of pitches.
constexpr std::uint16_t kLowestHz = 37;
constexpr std::uint16_t kHighestHz = 32767;

}  // namespace

WindowsSpeaker::~WindowsSpeaker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    hz_ = 0;
  }
  changed_.notify_all();
  if (player_.joinable()) {
    player_.join();
  }
}

void WindowsSpeaker::ToneOn(std::uint16_t hz) {
  {
    const std::lock_guard lock(mutex_);
    hz_ = hz;
    if (!player_.joinable() && hz != 0) {
      player_ = StartSignalFreeThread([this] { Play(); });
    }
  }
  changed_.notify_all();
}

void WindowsSpeaker::ToneOff() { ToneOn(0); }

void WindowsSpeaker::Play() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || hz_ != 0; });
    if (stopping_) {
      return;
    }
    const std::uint16_t hz = hz_;
    // Beep runs without the lock, so ToneOn can set the next pitch meanwhile; the next turn picks
    // it up.
    lock.unlock();
    if (hz >= kLowestHz && hz <= kHighestHz) {
      ::Beep(hz, kStretchMs);
    } else {
      ::Sleep(kStretchMs);
    }
    lock.lock();
  }
}

}  // namespace emuload::platform
