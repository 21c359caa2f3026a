// Makes the stored form of the credits banner: reads the plain text (exactly
// 105 bytes, a final newline dropped) from the file named first, takes the
// initial key and the key addend (C integer syntax) and prints the C++
// header that holds ScrambledBanner and its integrity sum.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/banner_code.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_banner TEXT-FILE INITIAL-KEY KEY-ADDEND\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "make_banner: cannot read %s\n", argv[1]);
    return 1;
  }
  if (text.size() != emuload::app::kBannerLength) {
    std::fprintf(stderr, "make_banner: the text has %zu characters, not %zu\n", text.size(),
                 emuload::app::kBannerLength);
    return 1;
  }
  const auto key = static_cast<std::uint8_t>(std::strtoul(argv[2], nullptr, 0));
  const auto addend = static_cast<std::uint8_t>(std::strtoul(argv[3], nullptr, 0));
  emuload::app::BannerBytes plain{};
  for (std::size_t i = 0; i < plain.size(); ++i) {
    plain[i] = static_cast<std::uint8_t>(text[i]);
  }
  const auto stored = emuload::app::ScrambleBanner(plain, key, addend);

  std::printf(
      "#pragma once\n\n// Made by tools/make_banner from tools/banner.txt; make it again rather than edit it.\n\n");
  std::printf("#include <array>\n#include <cstdint>\n\n#include \"app/banner_code.h\"\n\n");
  std::printf("// clang-format off\nnamespace emuload::app {\n\n");
  std::printf("inline constexpr std::uint8_t kBannerInitialKey = 0x%02X;\n", key);
  std::printf("inline constexpr std::uint8_t kBannerKeyAddend = 0x%02X;\n\n", addend);
  std::printf("/// The credits banner in its stored form.\n");
  std::printf("inline constexpr BannerBytes ScrambledBanner = {\n");
  for (std::size_t i = 0; i < stored.size(); ++i) {
    std::printf("%s0x%02X,%s", i % 12 == 0 ? "    " : " ", stored[i],
                (i % 12 == 11 || i + 1 == stored.size()) ? "\n" : "");
  }
  std::printf("};\n\n/// `BannerChecksum` of `ScrambledBanner`.\n");
  std::printf("inline constexpr std::uint32_t kBannerChecksum = 0x%08XU;\n\n", emuload::app::BannerChecksum(stored));
  std::printf("}  // namespace emuload::app\n// clang-format on\n");
  return 0;
}
