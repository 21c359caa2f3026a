#include "app/banner_table.h"
#include "app/emuload.h"

namespace emuload::app {

void Emuload::ShowBanner() {
  std::uint8_t key = kBannerInitialKey;
  BannerText.Clear();
  for (const std::uint8_t stored : banner_table_) {
    BannerText.Append(static_cast<std::uint8_t>(stored ^ key));
    // The next key comes from the stored byte, not the rebuilt character.
    key = static_cast<std::uint8_t>(stored + kBannerKeyAddend);
  }
  if (BannerChecksum(banner_table_) != kBannerChecksum) {
    services_.FatalError(platform::fatal_numbers::kBannerAltered, platform::fault_sites::kBannerIntegrity);
  }
  services_.WriteLine(BannerText.View());
}

}  // namespace emuload::app
