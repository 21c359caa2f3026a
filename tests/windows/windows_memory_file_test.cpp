// What the memory file does on Windows beyond the contract: the lock file
// beside it, the memory file left free while a run holds it, and a name
// outside the ANSI code page.
#include "board/windows/windows_memory_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "fakes.h"
#include "platform/windows/wide_text.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

namespace fs = std::filesystem;

TEST(WindowsMemoryFile, TheLockFileIsBesideItOnlyWhileARunHoldsIt) {
  TempDir dir;
  const std::string path = dir.Path("board.bin");
  FakeConsole console;
  board::Memory memory{};
  {
    // The folder is empty before this, so opening a path with no file yet has to succeed and
    // create the memory file as well as the lock.
    auto file = board::WindowsMemoryFile::Open(path, memory, console);
    ASSERT_TRUE(file) << file.Error().Reason;
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"board.bin", "board.bin.lock"}));
    EXPECT_EQ(board::LockPathOf(path), path + ".lock");
    ASSERT_TRUE((*file)->Save(memory));
  }
  // The block's end has destroyed the memory file object; the lock goes with it and the saved file
  // stays.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"board.bin"});
}

TEST(WindowsMemoryFile, TheFileIsNotHeldOpenWhileTheRunHoldsItsLock) {
  TempDir dir;
  const std::string path = dir.Path("board.bin");
  { std::ofstream(path, std::ios::binary) << std::string(8192, '\x11'); }
  { std::ofstream(dir.Path("other.bin"), std::ios::binary) << std::string(8192, '\x22'); }
  FakeConsole console;
  board::Memory memory{};
  auto file = board::WindowsMemoryFile::Open(path, memory, console);
  ASSERT_TRUE(file) << file.Error().Reason;
  // The contents were read when the file was opened, so the run no longer needs the file itself.
  EXPECT_EQ(memory[0], 0x11);
  // Replacing a file fails while someone holds it open without sharing deletion, so success shows
  // that the lock does not rest on a handle to the memory file.
  EXPECT_NE(::MoveFileExW(platform::WideOf(dir.Path("other.bin")).c_str(), platform::WideOf(path).c_str(),
                          MOVEFILE_REPLACE_EXISTING),
            0)
      << "another program may replace it meanwhile";
  board::Memory saved{};
  // A third value, neither the first file's 0x11 nor the replacement's 0x22, so the bytes found at
  // the end can only come from this save.
  saved.fill(0x33);
  ASSERT_TRUE((*file)->Save(saved));
  EXPECT_EQ(WholeFile(path), std::string(8192, '\x33'));
}

TEST(WindowsMemoryFile, ANameOutsideTheAnsiCodePageIsSavedAndReadBack) {
  TempDir dir;
  const std::string name = "\xD0\xBF\xD0\xB0\xD0\xBC\xD1\x8F\xD1\x82\xD1\x8C-\xE6\xBC\xA2.bin";
  const std::string path = dir.Path(name);
  FakeConsole console;
  board::Memory memory{};
  memory.fill(0x5A);
  {
    auto file = board::WindowsMemoryFile::Open(path, memory, console);
    ASSERT_TRUE(file) << file.Error().Reason;
    ASSERT_TRUE((*file)->Save(memory));
  }
  // The name is passed as `u8string` so that its bytes are read as UTF-8. As a plain string it
  // would be taken in the ANSI code page, and the check would look for another name.
  EXPECT_TRUE(fs::exists(fs::path(dir.Path("")) / fs::path(std::u8string(name.begin(), name.end()))));
  board::Memory loaded{};
  // `loaded` starts as zeros, so it can equal the 0x5A contents only by being read from the file.
  // The first object is gone by now and its lock with it.
  ASSERT_TRUE(board::WindowsMemoryFile::Open(path, loaded, console));
  EXPECT_EQ(loaded, memory);
}

TEST(WindowsMemoryFile, AReadOnlyFileIsRefusedWhenOpenedAndLeftAsItWas) {
  TempDir dir;
  const std::string path = dir.Path("board.bin");
  { std::ofstream(path, std::ios::binary) << std::string(8192, '\x44'); }
  ASSERT_NE(::SetFileAttributesW(platform::WideOf(path).c_str(), FILE_ATTRIBUTE_READONLY), 0);
  FakeConsole console;
  board::Memory memory{};
  const auto file = board::WindowsMemoryFile::Open(path, memory, console);
  // The refusal comes at opening, before a run could change memory that it would then be unable to
  // save.
  ASSERT_FALSE(file);
  EXPECT_EQ(file.Error().Reason, "cannot be saved: the file is read-only");
  // A refused opening must not leave a lock file behind.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"board.bin"});
  ::SetFileAttributesW(platform::WideOf(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(WholeFile(path), std::string(8192, '\x44'));
}

}  // namespace
}  // namespace emuload::testing
