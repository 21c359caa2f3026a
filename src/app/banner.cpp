#include "app/banner.h"

#include "app/banner_table.h"
#include "app/end_codes.h"

namespace emuload::app {

void ShowBanner(platform::Services& services, const BannerBytes& table,
                text::ShortStringOf<kBannerLength>& banner_text) {
  std::uint8_t key = kBannerInitialKey;
  banner_text.Clear();
  for (const std::uint8_t stored : table) {
    banner_text.Append(static_cast<std::uint8_t>(stored ^ key));
    // The next key comes from the stored byte, not the rebuilt character.
    key = static_cast<std::uint8_t>(stored + kBannerKeyAddend);
  }
  if (BannerChecksum(table) != kBannerChecksum) {
    services.FatalError(fatal_numbers::kBannerAltered, fault_sites::kBannerIntegrity);
  }
  services.WriteLine(banner_text.View());
}

}  // namespace emuload::app
