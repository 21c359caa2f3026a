// Paths on Windows: either separator, drive letters and shares, for the
// memory file's folder and the watch's way to the image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/path_lookups.h"
#include "platform/paths.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

struct PathCase {
  const char* Path;
  const char* Directory;
  const char* Name;
};

TEST(WindowsPaths, TheFolderAndTheNameOfAPath) {
  // The folder ends before the last separator of either kind. A root keeps its separator, since
  // `C:` without it means the current folder of that drive and not `C:\`; a share's root keeps it
  // too, while `\\server\share\dir` does not. A bare name lies in `.`.
  const PathCase cases[] = {
      {R"(C:\dir\board.bin)", R"(C:\dir)", "board.bin"},
      {"C:/dir/board.bin", "C:/dir", "board.bin"},
      {R"(dir/sub\board.bin)", "dir/sub", "board.bin"},
      {R"(C:\board.bin)", R"(C:\)", "board.bin"},
      {"C:board.bin", "C:", "board.bin"},
      {R"(\board.bin)", R"(\)", "board.bin"},
      {"board.bin", ".", "board.bin"},
      {R"(\\server\share\board.bin)", R"(\\server\share\)", "board.bin"},
      {R"(\\server\share\dir\board.bin)", R"(\\server\share\dir)", "board.bin"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(platform::DirectoryOf(c.Path), c.Directory) << c.Path;
    EXPECT_EQ(platform::NameOf(c.Path), c.Name) << c.Path;
  }
}

TEST(WindowsPaths, TheWayToAFileStopsAtTheFirstNameMissing) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path("out"));
  { std::ofstream(dir.Path("out/fw.bin")) << "x"; }
  const std::vector<platform::Lookup> found = platform::LookupsOf(dir.Path("out\\fw.bin"));
  // Asserted before the last two entries are read; how many stand before them depends on where the
  // temporary folder is.
  ASSERT_GE(found.size(), 2U);
  EXPECT_EQ(found.back().Name, "fw.bin");
  EXPECT_TRUE(found.back().IsFile);
  EXPECT_EQ(found[found.size() - 2].Name, "out");
  EXPECT_FALSE(found[found.size() - 2].IsFile);
  // Neither `gone` nor `deeper` exists, so the list ends at `gone`. It is a folder on the way and
  // not the file itself, hence `IsFile` is false.
  const std::vector<platform::Lookup> missing = platform::LookupsOf(dir.Path("gone/deeper/fw.bin"));
  ASSERT_FALSE(missing.empty());
  EXPECT_EQ(missing.back().Name, "gone") << "the next thing to happen is that name appearing";
  EXPECT_FALSE(missing.back().IsFile);
  EXPECT_EQ(platform::LookupsOf("fw.bin"), (std::vector<platform::Lookup>{{".", "fw.bin", true}}));
  // The folder is `C:.`, the current folder of drive C, which must not turn into the root `C:\` of
  // the next case.
  EXPECT_EQ(platform::LookupsOf("C:fw.bin"), (std::vector<platform::Lookup>{{"C:.", "fw.bin", true}}));
  EXPECT_EQ(platform::LookupsOf(R"(C:\fw.bin)"), (std::vector<platform::Lookup>{{R"(C:\)", "fw.bin", true}}));
}

}  // namespace
}  // namespace emuload::testing
