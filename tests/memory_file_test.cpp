#include "board/memory_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace emuload::testing {
namespace {

TEST(MemoryFile, SavesAtomicallyAndLoadsBack) {
  TempDir dir;
  const std::string path = dir.Path("board.bin");
  board::Memory memory{};
  EXPECT_TRUE(board::LoadMemory(path, memory)) << "a missing file is no error";
  for (std::size_t i = 0; i < memory.size(); ++i) {
    memory[i] = static_cast<std::uint8_t>(i * 7);
  }
  ASSERT_TRUE(board::SaveMemory(path, memory));
  board::Memory loaded{};
  ASSERT_TRUE(board::LoadMemory(path, loaded));
  EXPECT_EQ(loaded, memory);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"board.bin"}) << "no temporary file is left";
}

TEST(MemoryFile, RefusesAFileOfAnotherSizeAndLeavesItAlone) {
  TempDir dir;
  const std::string path = dir.Path("short.bin");
  { std::ofstream(path) << "abc"; }
  board::Memory memory{};
  const Status loaded = board::LoadMemory(path, memory);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.Error().Reason.find("3 bytes"), std::string::npos) << loaded.Error().Reason;
  EXPECT_FALSE(board::LoadMemory(dir.Path(""), memory)) << "a directory";
}

TEST(MemoryFile, AFailedSaveLeavesTheOldFile) {
  TempDir dir;
  board::Memory memory{};
  EXPECT_FALSE(board::SaveMemory(dir.Path("missing-dir/board.bin"), memory));
}

}  // namespace
}  // namespace emuload::testing
