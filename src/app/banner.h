#pragma once

#include "app/banner_code.h"
#include "platform/services.h"
#include "text/short_string.h"

namespace emuload::app {

/// Rebuilds the credits banner from `table` into `banner_text` and prints
/// it; a table whose integrity sum is wrong ends through `FatalError`.
void ShowBanner(platform::Services& services, const BannerBytes& table,
                text::ShortStringOf<kBannerLength>& banner_text);

}  // namespace emuload::app
