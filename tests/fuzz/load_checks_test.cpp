#include "load_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace emuload::fuzz {
namespace {

/// Bytes at 0xE000, 0xE001 and 0xE010.
const std::string kHex = ":02E00000AABBB9\n:01E01000CC43\n:00000001FF\n";
/// A window that holds them, though not from its first address.
constexpr std::uint32_t kHexBase = 0xDFF0;
const std::string kRaw = "raw bytes, programmed from an offset";
constexpr std::uint32_t kRawBase = 4;

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(LoadChecks, PassTheProgramsLoaderOnRecordsRawFilesAndRefusals) {
  CheckLoad(Bytes(kHex), kHexBase);
  CheckLoad(Bytes(kHex), 0);  // refused, with the base that loads it
  CheckLoad(Bytes(kRaw), kRawBase);
  CheckLoad(Bytes(kRaw), 0x10000);  // nothing of it in the window
  CheckLoad(Bytes(":00000001FF\n"), 0);
}

/// The program's loader with one fault, the file and base it is given, and
/// the broken rule that the check must report.
struct Broken {
  const char* Label;
  Loader Load;
  const std::string* File;
  std::uint32_t Base;
  const char* Report;
};

void PrintTo(const Broken& c, std::ostream* os) { *os << c.Label; }

class BrokenLoaders : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenLoaders, StopTheRunWithTheRuleTheyBreak) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(CheckLoad(Bytes(*GetParam().File), GetParam().Base, GetParam().Load), GetParam().Report);
}

/// The program's loader, its image changed by `change` when it accepts.
Loader Changed(const std::function<void(image::LoadedImage&, std::uint32_t base)>& change) {
  return [change](std::span<const std::uint8_t> file, std::uint32_t base) {
    Loading loaded = LoadAsTheProgramDoes(file, base);
    if (loaded) {
      change(*loaded, base);
    }
    return loaded;
  };
}

int calls = 0;

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenLoaders,
    ::testing::Values(Broken{"another_image_each_time", Changed([](image::LoadedImage& image, std::uint32_t) {
                               image.Memory[0x10] = static_cast<std::uint8_t>(++calls);
                             }),
                             &kHex, kHexBase, "different images"},
                      Broken{"accepts_once_and_refuses_once",
                             [](std::span<const std::uint8_t> file, std::uint32_t base) -> Loading {
                               if (++calls % 2 == 0) {
                                 return image::Refusal{image::Format::IntelHex, "it holds no data", 0, std::nullopt};
                               }
                               return LoadAsTheProgramDoes(file, base);
                             },
                             &kHex, kHexBase, "loaded once and refused once"},
                      Broken{"another_format", Changed([](image::LoadedImage& image, std::uint32_t) {
                               image.Kind = image::Format::SRecord;
                             }),
                             &kHex, kHexBase, "another format than its head tells"},
                      Broken{"refuses_a_raw_file",
                             [](std::span<const std::uint8_t>, std::uint32_t) -> Loading {
                               return image::Refusal{image::Format::Raw, "too short", 0, std::nullopt};
                             },
                             &kRaw, kRawBase, "a raw file is refused"},
                      Broken{"refusal_of_another_format",
                             [](std::span<const std::uint8_t>, std::uint32_t) -> Loading {
                               return image::Refusal{image::Format::SRecord, "it holds no data", 0, std::nullopt};
                             },
                             &kHex, kHexBase, "a refusal says another format"},
                      Broken{"refusal_without_its_line",
                             [](std::span<const std::uint8_t>, std::uint32_t) -> Loading {
                               return image::Refusal{image::Format::IntelHex, "wrong checksum", 0, std::nullopt};
                             },
                             &kHex, kHexBase, "names no line"},
                      Broken{"suggests_a_base_that_does_not_load",
                             [](std::span<const std::uint8_t>, std::uint32_t base) -> Loading {
                               return image::Refusal{image::Format::IntelHex,
                                                     "data at address 0xE000, outside " +
                                                         std::string(base == 0 ? "0x0000-0x1FFF" : "0xE000-0xFFFF"),
                                                     1, 0xE000};
                             },
                             &kHex, 0, "does not load the file"},
                      Broken{"board_addresses_for_image_addresses",
                             Changed([](image::LoadedImage& image, std::uint32_t base) {
                               for (image::AddressRange& range : image.Ranges) {
                                 range = {range.First - base, range.Last - base};
                               }
                             }),
                             &kHex, kHexBase, "a range outside the window"},
                      Broken{"neighbours_not_merged", Changed([](image::LoadedImage& image, std::uint32_t) {
                               const image::AddressRange first = image.Ranges.front();
                               image.Ranges.front() = {first.First, first.First};
                               image.Ranges.insert(image.Ranges.begin() + 1, {first.Last, first.Last});
                             }),
                             &kHex, kHexBase, "neighbours not merged"},
                      Broken{"a_byte_between_the_ranges",
                             Changed([](image::LoadedImage& image, std::uint32_t) { image.Memory[0x15] = 1; }), &kHex,
                             kHexBase, "a byte where the file gives none"},
                      Broken{"a_byte_past_the_ranges",
                             Changed([](image::LoadedImage& image, std::uint32_t) { image.Memory.back() = 1; }), &kHex,
                             kHexBase, "a byte past the last range"},
                      Broken{"miscounted_bytes",
                             Changed([](image::LoadedImage& image, std::uint32_t) { ++image.Bytes; }), &kHex, kHexBase,
                             "counts 4 bytes but its ranges hold 3"},
                      Broken{"a_warning_for_records", Changed([](image::LoadedImage& image, std::uint32_t) {
                               image.Warnings.emplace_back("a raw image of 3 bytes");
                             }),
                             &kHex, kHexBase, "a warning for a file that is not raw"},
                      Broken{"another_byte_at_another_base", Changed([](image::LoadedImage& image, std::uint32_t base) {
                               if (base != kHexBase) {
                                 image.Memory[0] ^= 1;
                               }
                             }),
                             &kHex, kHexBase, "another byte at another base"},
                      Broken{"refused_at_its_lowest_address",
                             [](std::span<const std::uint8_t> file, std::uint32_t base) -> Loading {
                               if (base != kHexBase) {
                                 return image::Refusal{image::Format::IntelHex, "it holds no data", 0, std::nullopt};
                               }
                               return LoadAsTheProgramDoes(file, base);
                             },
                             &kHex, kHexBase, "is refused at its lowest address"},
                      Broken{"raw_bytes_from_offset_zero",
                             Changed([](image::LoadedImage& image, std::uint32_t) { image.Memory[0] = 'r'; }), &kRaw,
                             kRawBase, "not its file from -base= on"},
                      Broken{"raw_bytes_miscounted", Changed([](image::LoadedImage& image, std::uint32_t) {
                               image.Ranges.back().Last += 1;
                               image.Bytes += 1;
                             }),
                             &kRaw, kRawBase, "counts"}));

}  // namespace
}  // namespace emuload::fuzz
