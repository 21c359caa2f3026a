#include "board/memory_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "fakes.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

board::Memory Pattern() {
  board::Memory memory{};
  for (std::size_t i = 0; i < memory.size(); ++i) {
    memory[i] = static_cast<std::uint8_t>(i * 7);
  }
  return memory;
}

class MemoryFileTest : public ::testing::Test {
 protected:
  Result<std::unique_ptr<board::MemoryFile>> Open(const std::string& path, board::Memory& memory) {
    return board::MemoryFile::Open(path, memory, console);
  }
  TempDir dir;
  FakeConsole console;
};

TEST_F(MemoryFileTest, SavesAtomicallyAndLoadsBackLeavingNoTemporaryFile) {
  const std::string path = dir.Path("board.bin");
  board::Memory memory{};
  memory.fill(0xFF);
  {
    auto file = Open(path, memory);
    ASSERT_TRUE(file) << file.Error().Reason;
    EXPECT_EQ(memory[0], 0xFF) << "a new file leaves the board as powered up";
    ASSERT_TRUE((*file)->Save(Pattern()));
  }
  board::Memory loaded{};
  ASSERT_TRUE(Open(path, loaded));
  EXPECT_EQ(loaded, Pattern());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"board.bin"}) << "no temporary file is left";
}

TEST_F(MemoryFileTest, RefusesAFileOfAnotherSizeOrKindAndLeavesItAlone) {
  const std::string path = dir.Path("short.bin");
  { std::ofstream(path) << "abc"; }
  board::Memory memory{};
  const auto opened = Open(path, memory);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.Error().Reason.find("3 bytes"), std::string::npos) << opened.Error().Reason;
  EXPECT_EQ(WholeFile(path), "abc");
  ASSERT_EQ(::mkdir(dir.Path("sub").c_str(), 0755), 0);
  EXPECT_FALSE(Open(dir.Path("sub"), memory)) << "a directory";
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(Open(dir.Path("fifo"), memory)) << "a FIFO is refused, not waited on";
}

TEST_F(MemoryFileTest, AFileThatCouldNotBeSavedIsRefusedWhenOpened) {
  board::Memory memory{};
  const auto missing_dir = Open(dir.Path("missing-dir/board.bin"), memory);
  ASSERT_FALSE(missing_dir);
  EXPECT_EQ(missing_dir.Error().ErrorNumber, ENOENT);
  const std::string long_name = dir.Path(std::string(250, 'n'));
  const auto too_long = Open(long_name, memory);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.Error().ErrorNumber, ENAMETOOLONG) << too_long.Error().Reason;
  // Every name short, the whole path long: the file could be opened, but
  // the temporary file of its save could not be named.
  const auto long_path = Open(LongPathIn(dir, 4092), memory);
  ASSERT_FALSE(long_path);
  EXPECT_EQ(long_path.Error().ErrorNumber, ENAMETOOLONG) << long_path.Error().Reason;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << "nothing is made on the way";
}

TEST_F(MemoryFileTest, AFileThisRunMadeGoesUnlessItWasSaved) {
  const std::string path = dir.Path("new.bin");
  board::Memory memory{};
  {
    auto file = Open(path, memory);
    ASSERT_TRUE(file);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"new.bin"}) << "made to hold the lock";
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << "a run that saved nothing leaves nothing";
  {
    auto file = Open(path, memory);
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->Save(Pattern()));
  }
  {
    auto again = Open(path, memory);
    ASSERT_TRUE(again);
    EXPECT_EQ(memory, Pattern());
  }
  EXPECT_EQ(WholeFile(path).size(), 8192U) << "a file that was there before stays, saved or not";
}

TEST_F(MemoryFileTest, LeftoversOfKilledSavesAreSweptAndNothingElse) {
  const std::string path = dir.Path("board.bin");
  { std::ofstream(path, std::ios::binary) << std::string(8192, '\x33'); }
  const std::vector<std::string> leftovers = {"board.bin.emuload-AbC123", "board.bin.emuload-zzzzzz"};
  const std::vector<std::string> kept = {"board.bin",
                                         "board.bin.backup",
                                         "board.bin.emuload-abc",
                                         "board.bin.emuload-ab_123",
                                         "other.bin.emuload-AbC123",
                                         "board.bin.emuload-dir123",
                                         "board.bin.emuload-lnk123"};
  for (const std::string& name : leftovers) {
    std::ofstream(dir.Path(name), std::ios::binary) << std::string(8192, '\x44');
  }
  for (const char* name :
       {"board.bin.backup", "board.bin.emuload-abc", "board.bin.emuload-ab_123", "other.bin.emuload-AbC123"}) {
    std::ofstream(dir.Path(name)) << "keep";
  }
  ASSERT_EQ(::mkdir(dir.Path("board.bin.emuload-dir123").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("board.bin.backup", dir.Path("board.bin.emuload-lnk123").c_str()), 0);
  board::Memory memory{};
  {
    auto file = Open(path, memory);
    ASSERT_TRUE(file) << file.Error().Reason;
    EXPECT_EQ(memory[0], 0x33) << "the memory file itself is read as always";
  }
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Entries(), expected);
  EXPECT_EQ(WholeFile(dir.Path("board.bin.backup")), "keep");
}

TEST_F(MemoryFileTest, TheSavedFileKeepsTheOldModeOwnerAndGroup) {
  const std::string path = dir.Path("private.bin");
  { std::ofstream(path, std::ios::binary) << std::string(8192, '\x11'); }
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  board::Memory memory{};
  {
    auto file = Open(path, memory);
    ASSERT_TRUE(file);
    EXPECT_EQ(memory[5], 0x11);
    ASSERT_TRUE((*file)->Save(Pattern()));
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600U);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534U);
    EXPECT_EQ(info.st_gid, 65534U);
  }
}

TEST_F(MemoryFileTest, ASymlinkIsFollowedAndItsTargetReplaced) {
  const std::string target = dir.Path("real.bin");
  { std::ofstream(target, std::ios::binary) << std::string(8192, '\x22'); }
  ASSERT_EQ(::symlink("real.bin", dir.Path("link.bin").c_str()), 0);
  board::Memory memory{};
  {
    auto file = Open(dir.Path("link.bin"), memory);
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)->target(), dir.Path("real.bin"));
    ASSERT_TRUE((*file)->Save(Pattern()));
  }
  struct stat link_info {};
  ASSERT_EQ(::lstat(dir.Path("link.bin").c_str(), &link_info), 0);
  EXPECT_TRUE(S_ISLNK(link_info.st_mode)) << "the link stays a link";
  const std::string saved = WholeFile(target);
  ASSERT_EQ(saved.size(), 8192U);
  EXPECT_EQ(static_cast<std::uint8_t>(saved[1]), 7);
}

TEST_F(MemoryFileTest, AnEmptyFileIsABoardAsPoweredUp) {
  const std::string path = dir.Path("empty.bin");
  { std::ofstream{path}; }
  board::Memory memory{};
  memory.fill(0xFF);
  ASSERT_TRUE(Open(path, memory));
  EXPECT_EQ(memory[100], 0xFF);
}

TEST_F(MemoryFileTest, TheFileIsHeldUntilTheHolderIsDone) {
  const std::string path = dir.Path("board.bin");
  { std::ofstream{path}; }  // there before, so it stays when the holder is done
  board::Memory memory{};
  auto first = Open(path, memory);
  ASSERT_TRUE(first);
  const int probe = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(probe, 0);
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "another run could take the file";
  ::close(probe);
  first.Value().reset();
  const int again = ::open(path.c_str(), O_RDONLY);
  EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0);
  ::close(again);
}

}  // namespace
}  // namespace emuload::testing
