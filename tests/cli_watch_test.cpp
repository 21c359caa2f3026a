// The watch mode as a compiler drives it: the image written in place,
// replaced by a rename, removed and made again, broken, and Ctrl-C.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "child_process.h"
#include "cli_fixture.h"
#include "expected_output.h"

namespace emuload::testing {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++n;
  }
  return n;
}

/// The board memory once the run that printed "All done" has saved it:
/// waits up to two seconds for `path` to hold `expected`.
std::vector<std::uint8_t> SavedMemory(const std::string& path, const std::vector<std::uint8_t>& expected) {
  auto memory = WholeFile<Bytes>(path);
  for (int i = 0; i < 100 && memory != expected; ++i) {
    ::usleep(20'000);
    memory = WholeFile<Bytes>(path);
  }
  return memory;
}

TEST_F(Cli, WatchProgramsTheBoardAgainWheneverTheImageChanges) {
  const std::string image = dir.Path("fw.bin");
  const auto a = RandomImage(8192, 21);
  WriteBytes(image, a);
  Child child({image, "-nosound", "-Watch"}, Sim());
  const auto runs_done = [](std::size_t n) {
    return [n](const std::string& out) { return Count(out, "All done\r\n") >= n; };
  };
  child.ReadUntil(runs_done(1));
  EXPECT_EQ(SavedMemory(board, a), a);

  // Written in place.
  const auto b = RandomImage(8192, 22);
  WriteBytes(image, b);
  child.ReadUntil(runs_done(2));
  EXPECT_EQ(SavedMemory(board, b), b);

  // A new file renamed over the old one.
  const auto c = RandomImage(5000, 23);
  WriteBytes(dir.Path("fw.tmp"), c);
  ASSERT_EQ(std::rename(dir.Path("fw.tmp").c_str(), image.c_str()), 0);
  child.ReadUntil(runs_done(3));
  EXPECT_EQ(SavedMemory(board, Programmed(c)), Programmed(c));

  // Removed, then made again.
  ASSERT_EQ(std::remove(image.c_str()), 0);
  child.ReadUntil([](const std::string& out) { return out.find("is gone") != std::string::npos; });
  const auto d = RandomImage(8192, 24);
  WriteBytes(image, d);
  child.ReadUntil(runs_done(4));
  EXPECT_EQ(SavedMemory(board, d), d);

  // A damaged HEX file is reported and the watch goes on.
  { std::ofstream(image) << ":0300300002337A1F\n:00000001FF\n"; }
  child.ReadUntil([](const std::string& out) { return out.find("program halted") != std::string::npos; });
  // Past the end of that run (a signal during its last line would be a
  // break of the run), the watch waits again.
  ::usleep(500'000);
  EXPECT_FALSE(child.Exited());

  child.Signal(SIGINT);
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 0) << "Ctrl-C while waiting ends the watch normally";
  EXPECT_TRUE(r.Out.ends_with("program halted\a\r\nend of watch\r\n")) << r.Out;
  EXPECT_EQ(Count(r.Out, kBannerLine), 1U) << "the banner is shown once";
  EXPECT_EQ(Count(r.Out, "' changed at "), 4U);
  EXPECT_EQ(Count(r.Out, "' is gone, waiting for it to come back\r\n"), 1U);
  EXPECT_EQ(WholeFile<Bytes>(board), d) << "the damaged file stored nothing";
  EXPECT_EQ(r.Err, "emuload: " + image + ":1: wrong checksum 0x1F, the record needs 0x1E\n")
      << "only the damaged file's reason, as compilers report theirs";
}

}  // namespace
}  // namespace emuload::testing
