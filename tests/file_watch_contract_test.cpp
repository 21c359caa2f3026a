// The watch's contract, which the system's own class keeps on each system:
// each way a build changes the file without a symlink is one change, and a
// break ends a wait. One suite, run on Linux against InotifyFileWatch and
// under Wine against WindowsFileWatch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "system_twins.h"
#include "temp_dir.h"
#include "watch_steps.h"

namespace emuload::testing {
namespace {

using platform::WatchResult;
namespace fs = std::filesystem;

struct Build {
  std::string Image;                        ///< under the test's folder
  std::function<void(const TempDir&)> Lay;  ///< the folder when the watch starts
  std::vector<Step> Steps;
};

void LayFile(const TempDir& dir) { Write(dir.Path("fw.bin"), "first"); }

void LayFolder(const TempDir& dir) {
  Folder(dir, "out");
  Write(dir.Path("out/fw.bin"), "first");
}

template <typename Twins>
class FileWatchContract : public ::testing::Test {
 protected:
  /// Starts the watch on `build`'s image and takes each of its steps.
  void Follow(const Build& build) {
    build.Lay(dir);
    const std::string image = dir.Path(build.Image);
    ASSERT_TRUE(watch.Start(image));
    TakeSteps(dir, image, build.Steps, [this] { return Next(); });
    EXPECT_FALSE(overdue);
  }

  /// The watch's next result; a wait still blocked after `kWaitLimit` is
  /// ended by a break (and `overdue` is set), so a lost wake-up fails.
  WatchResult Next() {
    const ThreadId waiting = Twins::Break::Self();
    return GuardedWait(watch, [this, waiting] {
      overdue = true;
      brk.Raise(waiting);
    });
  }

  TempDir dir;
  typename Twins::Break brk;
  typename Twins::FileWatch watch{brk, kSettle};
  std::atomic<bool> overdue{false};
};

TYPED_TEST_SUITE(FileWatchContract, ::testing::Types<SystemTwins>);

TYPED_TEST(FileWatchContract, AWriteInPlace) {
  this->Follow({"fw.bin",
                LayFile,
                {{[](const TempDir& d) { Write(d.Path("fw.bin"), "second"); }, WatchResult::Changed, "second"}}});
}

TYPED_TEST(FileWatchContract, ANewFileRenamedOverIt) {
  this->Follow({"fw.bin",
                LayFile,
                {{[](const TempDir& d) {
                    Write(d.Path("fw.tmp"), "second");
                    fs::rename(d.Path("fw.tmp"), d.Path("fw.bin"));
                  },
                  WatchResult::Changed, "second"}}});
}

TYPED_TEST(FileWatchContract, RemovedThenMadeAgain) {
  this->Follow({"fw.bin",
                LayFile,
                {{[](const TempDir& d) { fs::remove(d.Path("fw.bin")); }, WatchResult::Gone, ""},
                 {[](const TempDir& d) { Write(d.Path("fw.bin"), "second"); }, WatchResult::Changed, "second"}}});
}

TYPED_TEST(FileWatchContract, ItsFolderRemovedAndMadeAgain) {
  this->Follow({"out/fw.bin",
                LayFolder,
                {{[](const TempDir& d) { fs::remove_all(d.Path("out")); }, WatchResult::Gone, ""},
                 {[](const TempDir& d) { LayFolder(d); }, WatchResult::Changed, "first"},
                 {[](const TempDir& d) { Write(d.Path("out/fw.bin"), "third"); }, WatchResult::Changed, "third"}}});
}

TYPED_TEST(FileWatchContract, ItsFolderMovedAwayAndANewOneMade) {
  this->Follow({"out/fw.bin",
                LayFolder,
                {{[](const TempDir& d) {
                    fs::rename(d.Path("out"), d.Path("out.old"));
                    Folder(d, "out");
                    Write(d.Path("out/fw.bin"), "second");
                  },
                  WatchResult::Changed, "second"},
                 {[](const TempDir& d) { Write(d.Path("out/fw.bin"), "third"); }, WatchResult::Changed, "third"}}});
}

TYPED_TEST(FileWatchContract, ItsFolderMissingAtTheStart) {
  this->Follow({"out/fw.bin", [](const TempDir&) {}, {{LayFolder, WatchResult::Changed, "first"}}});
}

TYPED_TEST(FileWatchContract, OtherFilesInTheFolderAreNoChange) {
  this->Follow({"fw.bin",
                LayFile,
                {{[](const TempDir& d) {
                    Write(d.Path("other.log"), "noise");
                    fs::remove(d.Path("other.log"));
                    Write(d.Path("fw.bin"), "second");
                  },
                  WatchResult::Changed, "second"},
                 {[](const TempDir& d) {
                    Write(d.Path("fw.bin.tmp"), "x");
                    Write(d.Path("fw.bin"), "third");
                  },
                  WatchResult::Changed, "third"}}});
}

TYPED_TEST(FileWatchContract, ABreakRaisedBeforeTheWaitEndsItAtOnce) {
  LayFile(this->dir);
  ASSERT_TRUE(this->watch.Start(this->dir.Path("fw.bin")));
  this->brk.Raise(TypeParam::Break::Self());
  EXPECT_EQ(this->watch.WaitForChange(), WatchResult::Interrupted);
}

TYPED_TEST(FileWatchContract, ABreakFromAnotherThreadEndsTheWait) {
  LayFile(this->dir);
  ASSERT_TRUE(this->watch.Start(this->dir.Path("fw.bin")));
  const ThreadId waiting = TypeParam::Break::Self();
  std::atomic<bool> ended{false};
  std::thread breaker([&] {
    while (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      this->brk.Raise(waiting);
    }
  });
  EXPECT_EQ(this->watch.WaitForChange(), WatchResult::Interrupted);
  ended = true;
  breaker.join();
}

}  // namespace
}  // namespace emuload::testing
