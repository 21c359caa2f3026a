#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "app/banner_code.h"
#include "link/link.h"
#include "link/port.h"
#include "link/protocol.h"
#include "link/run_flags.h"
#include "platform/services.h"
#include "text/short_string.h"

namespace emuload::app {

/// One run of the program, from the banner to the exit code. It owns the
/// program-wide state, so every run starts from a fresh one.
class Emuload {
 public:
  Emuload(platform::Services& services, link::PortSource& ports);

  /// Shows the banner, reads the command line, carries out one run and
  /// gives the exit code. Never throws: every way a run ends becomes a code.
  int Run();

  /// The banner table that `ShowBanner` rebuilds; tests put an altered one here.
  void UseBannerTable(const BannerBytes& table) { banner_table_ = table; }

  [[nodiscard]] const link::RunFlags& flags() const { return flags_; }
  [[nodiscard]] const link::Link& link() const { return link_; }

  /// The image as read from the file, indexed by board address.
  std::array<std::uint8_t, link::kMemorySize> ImageBuffer{};
  /// Bytes that the file read delivered.
  std::uint16_t ReadCount = 0;
  /// The rebuilt credits banner.
  text::ShortStringOf<kBannerLength> BannerText;

 private:
  void MainFlow();
  /// `OpenLink`, with a break during the wait for the port taken as a break.
  void OpenTheLink();
  void ShowBanner();
  void ReadOptions();
  void ProgramImage(const std::string& file_name);
  void RunLineTest();
  void DoneBeep();
  void FinishRun();
  /// The image byte at `address`; an address out of range ends through `FatalError`.
  std::uint8_t ImageByte(unsigned address);

  platform::Services& services_;
  link::RunFlags flags_;
  link::Link link_;
  BannerBytes banner_table_;
};

}  // namespace emuload::app
