// The seed corpus holds, for every image format of the table, files that
// reach its decoder: one it loads, and one it refuses for data outside the
// window with the base that loads it, so that a fuzz run checks that base.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "based_input.h"
#include "image/format_table.h"
#include "image/loader.h"

namespace emuload::fuzz {
namespace {

std::vector<std::vector<std::uint8_t>> Seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(EMULOAD_FUZZ_CORPUS)) {
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return seeds;
}

TEST(Corpus, HoldsForEachImageFormatAFileItLoadsAndOneWhoseSuggestedBaseLoadsIt) {
  const std::vector<std::vector<std::uint8_t>> seeds = Seeds();
  ASSERT_FALSE(seeds.empty());
  for (const image::FormatEntry* entry : image::WordFormats()) {
    if (entry->Fallback) {
      continue;  // any bytes at all
    }
    SCOPED_TRACE(entry->Kind.Name());
    bool loaded = false;
    bool suggested = false;
    for (const std::vector<std::uint8_t>& seed : seeds) {
      const BasedInput input = SplitBase(seed);
      if (image::FormatOf(input.File) != entry->Kind) {
        continue;
      }
      const Result<image::LoadedImage, image::Refusal> load = image::LoadImage(input.File, input.Base);
      loaded = loaded || load.Ok();
      suggested = suggested || (!load.Ok() && load.Error().SuggestedBase &&
                                image::LoadImage(input.File, *load.Error().SuggestedBase).Ok());
    }
    EXPECT_TRUE(loaded) << "no seed of the format that loads";
    EXPECT_TRUE(suggested) << "no seed of the format refused with a base that loads it";
  }
}

}  // namespace
}  // namespace emuload::fuzz
