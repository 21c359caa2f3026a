#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "port/ftdi_finder.h"

namespace emuload::testing {
namespace {

/// The rule opens exactly the chips that emuload drives to the plugdev
/// group, and nothing else.
TEST(UdevRule, OpensExactlyTheAdaptersThatEmuloadDrivesToThePlugdevGroup) {
  std::ifstream rules(EMULOAD_UDEV_RULE);
  ASSERT_TRUE(rules) << EMULOAD_UDEV_RULE;
  const std::regex rule(
      R"re(ATTR\{idVendor\}=="([0-9a-f]{4})", ATTR\{idProduct\}=="([0-9a-f]{4})".*GROUP="plugdev")re");
  std::set<int> products;
  std::string line;
  while (std::getline(rules, line)) {
    if (line.empty() || line.starts_with("#")) {
      continue;
    }
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, rule)) << line;
    EXPECT_EQ(std::stoi(match[1].str(), nullptr, 16), port::kFtdiVendor) << line;
    products.insert(std::stoi(match[2].str(), nullptr, 16));
  }
  EXPECT_EQ(products, (std::set<int>{port::kFt232hProduct, port::kFt2232hProduct}));
}

/// Software centres offer emuload and its window for exactly the chips
/// that it drives (the AppStream modalias entries, kernel style: upper-case
/// hexadecimal, any device release).
TEST(UdevRule, TheMetainfoOffersBothProgramsForExactlyTheAdaptersTheyDrive) {
  for (const char* path : {EMULOAD_METAINFO_CLI, EMULOAD_METAINFO_GUI}) {
    SCOPED_TRACE(path);
    std::ifstream file(path);
    ASSERT_TRUE(file);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::regex entry(R"re(<modalias>([^<]*)</modalias>)re");
    const std::regex usb(R"re(usb:v([0-9A-F]{4})p([0-9A-F]{4})d\*)re");
    std::set<std::pair<int, int>> ids;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
      std::smatch match;
      const std::string alias = (*it)[1].str();
      ASSERT_TRUE(std::regex_match(alias, match, usb)) << alias;
      ids.insert({std::stoi(match[1].str(), nullptr, 16), std::stoi(match[2].str(), nullptr, 16)});
    }
    EXPECT_EQ(ids, (std::set<std::pair<int, int>>{{port::kFtdiVendor, port::kFt232hProduct},
                                                  {port::kFtdiVendor, port::kFt2232hProduct}}));
  }
}

/// The GPIO rule opens the Raspberry Pi's header chips alone, each by its
/// driver, to the plugdev group: no line of it matches a GPIO chip without
/// naming the driver.
TEST(UdevRule, OpensOnlyTheHeaderChipsByTheirDriverToThePlugdevGroup) {
  std::ifstream rules(EMULOAD_GPIO_UDEV_RULE);
  ASSERT_TRUE(rules) << EMULOAD_GPIO_UDEV_RULE;
  const std::regex rule(
      R"re(^SUBSYSTEM=="gpio", KERNEL=="gpiochip\[0-9\]\*", DRIVERS=="([a-z0-9-]+)", MODE="0660", GROUP="plugdev", TAG\+="uaccess"$)re");
  std::set<std::string> drivers;
  std::string line;
  while (std::getline(rules, line)) {
    if (line.empty() || line.starts_with("#")) {
      continue;
    }
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, rule)) << line;
    drivers.insert(match[1].str());
  }
  EXPECT_EQ(drivers, (std::set<std::string>{"pinctrl-bcm2835", "pinctrl-rp1"}));
}

}  // namespace
}  // namespace emuload::testing
