#pragma once

#include <array>
#include <cstdint>

#include "app/banner_code.h"
#include "app/banner_table.h"
#include "app/run_events.h"
#include "app/run_flags.h"
#include "link/link.h"
#include "link/port.h"
#include "link/protocol.h"
#include "platform/services.h"
#include "text/short_string.h"

namespace emuload::app {

/// The image as read from its file.
struct ImageState {
  /// The image, indexed by board address.
  std::array<std::uint8_t, link::kMemorySize> ImageBuffer{};
  /// Bytes that the file read delivered.
  std::uint16_t ReadCount = 0;
};

/// The program-wide state of one run, in one place: a fresh object is a
/// fresh start, as a new process would be.
struct RunState {
  RunState(platform::Services& services, link::PortSource& ports, RunEvents& events = NoEvents())
      : Link(services.Time(), services, Flags, ports), Events(events) {}

  RunFlags Flags;
  /// The link owns `ControlShadow` and `StateShadow`.
  link::Link Link;
  ImageState Image;
  /// Told what happens, beside the console text.
  RunEvents& Events;
  /// The rebuilt credits banner.
  text::ShortStringOf<kBannerLength> BannerText;
  /// The stored banner that `ShowBanner` rebuilds; tests put an altered one here.
  BannerBytes BannerTable = ScrambledBanner;
};

}  // namespace emuload::app
