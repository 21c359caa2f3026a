#pragma once

#include "platform/speaker.h"

namespace emuload::platform {

/// The speaker through Linux: the input device named "PC Speaker" (EV_SND
/// events), else the console's KIOCSOUND, else silence. The device is looked
/// for at the first tone, and the tone is turned off when the object goes.
class LinuxSpeaker final : public Speaker {
 public:
  LinuxSpeaker() = default;
  LinuxSpeaker(const LinuxSpeaker&) = delete;
  LinuxSpeaker& operator=(const LinuxSpeaker&) = delete;
  ~LinuxSpeaker() override;

  void ToneOn(std::uint16_t hz) override;
  void ToneOff() override;

 private:
  enum class Kind { Unopened, InputDevice, ConsoleIoctl, Silent };
  void Open();
  void Sound(std::uint16_t hz);

  Kind kind_ = Kind::Unopened;
  int fd_ = -1;
  bool owns_fd_ = false;
  bool sounding_ = false;
};

}  // namespace emuload::platform
