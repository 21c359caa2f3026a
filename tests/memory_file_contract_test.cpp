// The memory file's contract, which the system's own class keeps on each
// system: one suite, run on Linux against PosixMemoryFile and under Wine
// against WindowsMemoryFile.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "board/memory_file.h"
#include "fakes.h"
#include "system_twins.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

namespace fs = std::filesystem;

/// How long a second run is given to take a lock that it must not get.
constexpr std::chrono::milliseconds kHeldFor{200};

// Byte i is i * step modulo 256, so with step 7 byte 37 is 259 - 256 = 3. Byte 0 is 0 whatever the
// step, and patterns of different steps part at byte 1, which is the step itself.
board::Memory Pattern(std::uint8_t step) {
  board::Memory memory{};
  for (std::size_t i = 0; i < memory.size(); ++i) {
    memory[i] = static_cast<std::uint8_t>(i * step);
  }
  return memory;
}

// Twins supplies the system's MemoryFile and the Break that interrupts a wait. The base class
// depends on the type parameter, so the tests reach its members through this->.
template <typename Twins>
class MemoryFileContract : public ::testing::Test {
 protected:
  Result<std::unique_ptr<board::MemoryFile>> Open(const std::string& path, board::Memory& memory) {
    return Twins::MemoryFile::Open(path, memory, console);
  }
  TempDir dir;
  FakeConsole console;
};

TYPED_TEST_SUITE(MemoryFileContract, ::testing::Types<SystemTwins>);

TYPED_TEST(MemoryFileContract, ASaveIsReadBackAndLeavesOnlyTheFile) {
  const std::string path = this->dir.Path("board.bin");
  board::Memory memory{};
  memory.fill(0xFF);
  {
    // The inner block closes this file before the path is opened again below. In the same thread
    // that second open would otherwise wait for a lock that nobody is left to release.
    auto file = this->Open(path, memory);
    ASSERT_TRUE(file) << file.Error().Reason;
    EXPECT_EQ(memory[0], 0xFF) << "a new file leaves the board as powered up";
    ASSERT_TRUE((*file)->Save(Pattern(7)));
    ASSERT_TRUE((*file)->Save(Pattern(3))) << "a second save replaces the first";
  }
  const board::Memory saved = Pattern(3);
  EXPECT_EQ(WholeFile<Bytes>(path), Bytes(saved.begin(), saved.end()));
  // Zeros here, not 0xFF, so that the match with Pattern(3) can come only from what the open read.
  board::Memory loaded{};
  ASSERT_TRUE(this->Open(path, loaded));
  EXPECT_EQ(loaded, Pattern(3));
  EXPECT_EQ(this->dir.Entries(), std::vector<std::string>{"board.bin"}) << "no temporary or lock file is left";
}

TYPED_TEST(MemoryFileContract, AFileThisRunMadeGoesUnlessItWasSaved) {
  const std::string path = this->dir.Path("new.bin");
  board::Memory memory{};
  {
    // Opening creates the file at once. Closing it without a save takes it away again, which the
    // listing after the block checks.
    auto file = this->Open(path, memory);
    ASSERT_TRUE(file) << file.Error().Reason;
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_EQ(this->dir.Entries(), std::vector<std::string>{}) << "a run that saved nothing leaves nothing";
  { std::ofstream(path, std::ios::binary) << std::string(8192, '\x5A'); }
  {
    auto file = this->Open(path, memory);
    ASSERT_TRUE(file);
    // The last of the 8192 bytes, so a read that stops short shows.
    EXPECT_EQ(memory[8191], 0x5A);
  }
  EXPECT_EQ(WholeFile(path), std::string(8192, '\x5A')) << "a file that was there before stays";
}

TYPED_TEST(MemoryFileContract, AnEmptyFileIsABoardAsPoweredUpAndAnotherSizeIsRefused) {
  { std::ofstream{this->dir.Path("empty.bin")}; }
  board::Memory memory{};
  // 0xFF differs from the zeros of a fresh Memory, so a board that the open cleared would be
  // noticed.
  memory.fill(0xFF);
  ASSERT_TRUE(this->Open(this->dir.Path("empty.bin"), memory));
  EXPECT_EQ(memory[100], 0xFF);
  const std::string short_file = this->dir.Path("short.bin");
  { std::ofstream(short_file, std::ios::binary) << "a\r\nb"; }
  const auto opened = this->Open(short_file, memory);
  ASSERT_FALSE(opened);
  // The count includes the carriage return: a, CR, LF and b make 4 bytes, on a system that
  // translates line ends too.
  EXPECT_NE(opened.Error().Reason.find("4 bytes"), std::string::npos) << opened.Error().Reason;
  EXPECT_EQ(WholeFile(short_file), "a\r\nb") << "left as it was";
}

TYPED_TEST(MemoryFileContract, AFolderOrAMissingFolderIsRefusedAndNothingIsMade) {
  board::Memory memory{};
  fs::create_directory(this->dir.Path("sub"));
  EXPECT_FALSE(this->Open(this->dir.Path("sub"), memory)) << "a directory";
  const auto missing = this->Open(this->dir.Path("missing-dir/board.bin"), memory);
  ASSERT_FALSE(missing);
  // The Windows class has to report the errno value ENOENT as well, not a code of its own system.
  EXPECT_EQ(missing.Error().ErrorNumber, ENOENT) << missing.Error().Reason;
  EXPECT_EQ(this->dir.Entries(), std::vector<std::string>{"sub"});
}

TYPED_TEST(MemoryFileContract, LeftoversOfKilledSavesAreSweptAndNothingElse) {
  const std::string path = this->dir.Path("board.bin");
  { std::ofstream(path, std::ios::binary) << std::string(8192, '\x33'); }
  // A leftover's name is the file's own name, .emuload- and six letters or digits.
  for (const char* name : {"board.bin.emuload-AbC123", "board.bin.emuload-zzzzzz"}) {
    std::ofstream(this->dir.Path(name), std::ios::binary) << std::string(8192, '\x44');
  }
  // Near misses that must stay: another suffix, an underscore among the six characters, three
  // characters instead of six, and another file's leftover. The list is compared whole with the
  // folder's entries, so its order counts: '_' sorts before 'c'.
  const std::vector<std::string> kept = {"board.bin", "board.bin.backup", "board.bin.emuload-ab_123",
                                         "board.bin.emuload-abc", "other.bin.emuload-AbC123"};
  for (const std::string& name : kept) {
    // board.bin already holds its 8192 bytes; writing "keep" over it would give it a size that the
    // open refuses.
    if (name != "board.bin") {
      std::ofstream(this->dir.Path(name)) << "keep";
    }
  }
  board::Memory memory{};
  {
    auto file = this->Open(path, memory);
    ASSERT_TRUE(file) << file.Error().Reason;
    EXPECT_EQ(memory[0], 0x33);
  }
  EXPECT_EQ(this->dir.Entries(), kept);
}

TYPED_TEST(MemoryFileContract, ASecondRunWaitsUntilTheFirstHasSaved) {
  const std::string path = this->dir.Path("board.bin");
  board::Memory memory{};
  auto first = this->Open(path, memory);
  ASSERT_TRUE(first) << first.Error().Reason;
  // Atomic because this thread reads it while the second may be writing it. second_memory needs no
  // such care, being read only after the join.
  std::atomic<bool> opened{false};
  board::Memory second_memory{};
  FakeConsole second_console;
  std::thread second([&] {
    // Calls the class directly, since the fixture's Open would share one console between two
    // threads.
    auto file = TypeParam::MemoryFile::Open(path, second_memory, second_console);
    opened = static_cast<bool>(file);
  });
  // The pause can only miss a lock granted wrongly; a slow machine cannot make a correct class
  // fail here.
  std::this_thread::sleep_for(kHeldFor);
  EXPECT_FALSE(opened) << "the second run took a file that the first holds";
  ASSERT_TRUE((*first)->Save(Pattern(5)));
  // Destroying the first file releases the lock, so it must come before the join, which would
  // otherwise never return.
  first.Value().reset();
  second.join();
  EXPECT_TRUE(opened);
  EXPECT_EQ(second_memory, Pattern(5)) << "the second run reads what the first saved";
}

TYPED_TEST(MemoryFileContract, ABreakEndsTheWaitForTheLock) {
  const std::string path = this->dir.Path("board.bin");
  board::Memory memory{};
  auto first = this->Open(path, memory);
  ASSERT_TRUE(first) << first.Error().Reason;
  typename TypeParam::Break brk;
  std::atomic<int> error{0};
  std::atomic<bool> ended{false};
  FakeConsole second_console;
  std::thread second([&] {
    board::Memory second_memory{};
    auto file = TypeParam::MemoryFile::Open(path, second_memory, second_console);
    // Stored before ended is set. A successful open gives 0, so EINTR can come only from a refused
    // one.
    error = file ? 0 : file.Error().ErrorNumber;
    ended = true;
  });
  std::this_thread::sleep_for(kHeldFor);
  EXPECT_FALSE(ended);
  // Raised until the wait ends: a break that lands before the wait blocks
  // is taken when it comes to wait.
  while (!ended) {
    // The thread is joined only after this loop, so its handle is still valid here. The first file
    // stays open throughout, so the lock cannot come free and end the wait instead.
    brk.Raise(second.native_handle());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  second.join();
  EXPECT_EQ(error, EINTR);
}

}  // namespace
}  // namespace emuload::testing
