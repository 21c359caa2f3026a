#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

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

}  // namespace
}  // namespace emuload::testing
