// The inotify watch on real folders: each way a build changes the file is
// one change, other files' events do not end its quiet period, and a break
// ends a wait even when it lands right after the watch looked for one.
#include "platform/inotify_file_watch.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "temp_dir.h"
#include "watch_steps.h"

namespace emuload::testing {
namespace {

using platform::WatchResult;
namespace fs = std::filesystem;

/// A break that the test raises, with a hook into each look at it: what
/// the hook does happens right after the watch looked and before it blocks.
class TestBreak final : public platform::BreakSignal {
 public:
  [[nodiscard]] bool Requested() const override {
    const bool raised = raised_;
    if (OnLook) {
      OnLook(++looks_);
    }
    return raised;
  }
  void Clear() override { raised_ = false; }
  void Raise() { raised_ = true; }
  /// Called with the number of each look (1 for the first of the test).
  std::function<void(int)> OnLook;

 private:
  std::atomic<bool> raised_{false};
  mutable int looks_ = 0;
};

void Ignore(int /*signal*/) {}

/// The signals that raise a break on the command line and in the window.
constexpr std::array<int, 3> kBreakSignals = {SIGINT, SIGTERM, SIGUSR1};

class InotifyWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // As the program installs them: no SA_RESTART, so a wait sees EINTR.
    struct sigaction action {};
    action.sa_handler = Ignore;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kBreakSignals.size(); ++i) {
      ::sigaction(kBreakSignals[i], &action, &saved_[i]);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < kBreakSignals.size(); ++i) {
      ::sigaction(kBreakSignals[i], &saved_[i], nullptr);
    }
  }

  /// The watch's next result. A wait still blocked after `kWaitLimit` is
  /// ended by a break (and `overdue` is set), so a lost wake-up fails.
  WatchResult Next() {
    const pthread_t waiting = ::pthread_self();
    return GuardedWait(watch, [this, waiting] {
      overdue = true;
      brk.Raise();
      ::pthread_kill(waiting, SIGUSR1);
    });
  }

  TempDir dir;
  TestBreak brk;
  platform::InotifyFileWatch watch{brk, kSettle};
  std::atomic<bool> overdue{false};

 private:
  std::array<struct sigaction, kBreakSignals.size()> saved_{};
};

struct WatchCase {
  std::string Name;
  std::string Image;                        ///< under the case's folder
  std::function<void(const TempDir&)> Lay;  ///< the folder when the watch starts
  std::vector<Step> Steps;
  bool Relative = false;  ///< the image named relative to the working directory
};

void PrintTo(const WatchCase& c, std::ostream* out) { *out << c.Name; }

/// Replaces the symlink `name` by one to `target` in one rename, as `ln -sfn`'s callers expect.
void Repoint(const TempDir& dir, const std::string& name, const std::string& target) {
  fs::create_symlink(target, dir.Path(name + ".new"));
  fs::rename(dir.Path(name + ".new"), dir.Path(name));
}

/// Past the event queue's length, then the file written: its own events find no room.
void OverflowThenWrite(const TempDir& dir) {
  std::ifstream limit_file("/proc/sys/fs/inotify/max_queued_events");
  int limit = 0;
  limit_file >> limit;
  std::ofstream a(dir.Path("a.log"));
  std::ofstream b(dir.Path("b.log"));
  // Alternate files, so that no two queued events are alike and merged.
  for (int i = 0; i <= limit; ++i) {
    (i % 2 == 0 ? a : b) << 'x' << std::flush;
  }
  // Another length too: the stamp tells the change even within one tick of the clock.
  Write(dir.Path("fw.bin"), "second!");
}

const std::vector<WatchCase>& Cases() {
  static const std::vector<WatchCase> cases = {
      {"WrittenInPlace",
       "fw.bin",
       [](const TempDir& d) { Write(d.Path("fw.bin"), "first"); },
       {{[](const TempDir& d) { Write(d.Path("fw.bin"), "second"); }, WatchResult::Changed, "second"}}},
      {"ANewFileRenamedOverIt",
       "fw.bin",
       [](const TempDir& d) { Write(d.Path("fw.bin"), "first"); },
       {{[](const TempDir& d) {
           Write(d.Path("fw.tmp"), "second");
           fs::rename(d.Path("fw.tmp"), d.Path("fw.bin"));
         },
         WatchResult::Changed, "second"}}},
      {"RemovedThenMadeAgain",
       "fw.bin",
       [](const TempDir& d) { Write(d.Path("fw.bin"), "first"); },
       {{[](const TempDir& d) { fs::remove(d.Path("fw.bin")); }, WatchResult::Gone, ""},
        {[](const TempDir& d) { Write(d.Path("fw.bin"), "second"); }, WatchResult::Changed, "second"}}},
      {"NamedRelativeToTheWorkingDirectory",
       "fw.bin",
       [](const TempDir& d) { Write(d.Path("fw.bin"), "first"); },
       {{[](const TempDir& d) { Write(d.Path("fw.bin"), "second"); }, WatchResult::Changed, "second"}},
       true},
      {"ItsFolderRemovedAndMadeAgain",
       "out/fw.bin",
       [](const TempDir& d) {
         Folder(d, "out");
         Write(d.Path("out/fw.bin"), "first");
       },
       {{[](const TempDir& d) { fs::remove_all(d.Path("out")); }, WatchResult::Gone, ""},
        {[](const TempDir& d) {
           Folder(d, "out");
           Write(d.Path("out/fw.bin"), "second");
         },
         WatchResult::Changed, "second"},
        {[](const TempDir& d) { Write(d.Path("out/fw.bin"), "third"); }, WatchResult::Changed, "third"}}},
      {"ItsFolderRemovedAndMadeAgainAtOnce",
       "out/fw.bin",
       [](const TempDir& d) {
         Folder(d, "out");
         Write(d.Path("out/fw.bin"), "first");
       },
       {{[](const TempDir& d) {
           fs::remove_all(d.Path("out"));
           Folder(d, "out");
           Write(d.Path("out/fw.bin"), "second");
         },
         WatchResult::Changed, "second"},
        {[](const TempDir& d) { Write(d.Path("out/fw.bin"), "third"); }, WatchResult::Changed, "third"}}},
      {"ItsFolderMovedAwayAndANewOneMade",
       "out/fw.bin",
       [](const TempDir& d) {
         Folder(d, "out");
         Write(d.Path("out/fw.bin"), "first");
       },
       {{[](const TempDir& d) {
           fs::rename(d.Path("out"), d.Path("out.old"));
           Folder(d, "out");
           Write(d.Path("out/fw.bin"), "second");
         },
         WatchResult::Changed, "second"},
        {[](const TempDir& d) { Write(d.Path("out/fw.bin"), "third"); }, WatchResult::Changed, "third"}}},
      {"ItsFolderMissingAtTheStart",
       "out/fw.bin",
       [](const TempDir&) {},
       {{[](const TempDir& d) {
           Folder(d, "out");
           Write(d.Path("out/fw.bin"), "first");
         },
         WatchResult::Changed, "first"}}},
      {"ASymlinkWhoseTargetIsRewrittenInPlace",
       "fw.bin",
       [](const TempDir& d) {
         Write(d.Path("real.bin"), "first");
         fs::create_symlink("real.bin", d.Path("fw.bin"));
       },
       {{[](const TempDir& d) { Write(d.Path("real.bin"), "second"); }, WatchResult::Changed, "second"}}},
      {"ASymlinkToAnotherFolder",
       "img/fw.bin",
       [](const TempDir& d) {
         Folder(d, "img");
         Folder(d, "lib");
         Write(d.Path("lib/real.bin"), "first");
         fs::create_symlink("../lib/real.bin", d.Path("img/fw.bin"));
       },
       {{[](const TempDir& d) { Write(d.Path("lib/real.bin"), "second"); }, WatchResult::Changed, "second"}}},
      {"AnAbsoluteSymlinkToAnotherFolder",
       "fw.bin",
       [](const TempDir& d) {
         Folder(d, "lib");
         Write(d.Path("lib/real.bin"), "first");
         fs::create_symlink(d.Path("lib/real.bin"), d.Path("fw.bin"));
       },
       {{[](const TempDir& d) { Write(d.Path("lib/real.bin"), "second"); }, WatchResult::Changed, "second"}}},
      {"ASymlinkRepointed",
       "fw.bin",
       [](const TempDir& d) {
         Write(d.Path("a.bin"), "first");
         Write(d.Path("b.bin"), "second");
         fs::create_symlink("a.bin", d.Path("fw.bin"));
       },
       {{[](const TempDir& d) { Repoint(d, "fw.bin", "b.bin"); }, WatchResult::Changed, "second"},
        {[](const TempDir& d) { Write(d.Path("b.bin"), "third"); }, WatchResult::Changed, "third"}}},
      {"AFolderSymlinkOnThePathRepointed",
       "cur/fw.bin",
       [](const TempDir& d) {
         Folder(d, "b1");
         Folder(d, "b2");
         Write(d.Path("b1/fw.bin"), "first");
         Write(d.Path("b2/fw.bin"), "second");
         fs::create_directory_symlink("b1", d.Path("cur"));
       },
       {{[](const TempDir& d) { Repoint(d, "cur", "b2"); }, WatchResult::Changed, "second"},
        {[](const TempDir& d) { Write(d.Path("b2/fw.bin"), "third"); }, WatchResult::Changed, "third"}}},
      {"ALoopOfSymlinksReplacedByAFile",
       "fw.bin",
       [](const TempDir& d) {
         fs::create_symlink("loop.bin", d.Path("fw.bin"));
         fs::create_symlink("fw.bin", d.Path("loop.bin"));
       },
       {{[](const TempDir& d) {
           Write(d.Path("fw.tmp"), "first");
           fs::rename(d.Path("fw.tmp"), d.Path("fw.bin"));
         },
         WatchResult::Changed, "first"}}},
      {"AFullEventQueue",
       "fw.bin",
       [](const TempDir& d) { Write(d.Path("fw.bin"), "first"); },
       {{OverflowThenWrite, WatchResult::Changed, "second!"}}},
  };
  return cases;
}

class InotifyWatchCases : public InotifyWatch, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(InotifyWatchCases, EachChangeIsSeen) {
  const WatchCase& c = GetParam();
  c.Lay(dir);
  std::string image = dir.Path(c.Image);
  if (c.Relative) {
    image = fs::relative(image).string();
    ASSERT_FALSE(image.starts_with('/'));
  }
  ASSERT_TRUE(watch.Start(image));
  TakeSteps(dir, image, c.Steps, [this] { return Next(); });
  EXPECT_FALSE(overdue);
}

INSTANTIATE_TEST_SUITE_P(Builds, InotifyWatchCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<WatchCase>& info) { return info.param.Name; });

TEST_F(InotifyWatch, OtherFilesEventsDoNotEndTheQuietPeriod) {
  Write(dir.Path("fw.bin"), "first");
  ASSERT_TRUE(watch.Start(dir.Path("fw.bin")));
  Write(dir.Path("fw.bin"), "half");
  // While the file is quiet, another file changes; then the file's writer
  // finishes. The change is the finished file.
  brk.OnLook = [this](int look) {
    if (look == 2) {
      Write(dir.Path("fw.map"), "map");
    }
    if (look == 3) {
      Write(dir.Path("fw.bin"), "finished");
    }
  };
  EXPECT_EQ(Next(), WatchResult::Changed);
  EXPECT_EQ(Contents(dir.Path("fw.bin")), "finished");
  EXPECT_FALSE(overdue);
}

TEST_F(InotifyWatch, AStreamOfOtherFilesEventsDoesNotHoldTheChangeBack) {
  Write(dir.Path("fw.bin"), "first");
  ASSERT_TRUE(watch.Start(dir.Path("fw.bin")));
  Write(dir.Path("fw.bin"), "second");
  int n = 0;
  brk.OnLook = [&](int /*look*/) { Write(dir.Path("notes.txt"), std::to_string(++n)); };
  EXPECT_EQ(Next(), WatchResult::Changed);
  EXPECT_FALSE(overdue) << "the quiet period ends " << kSettle.count() << " ms after the file's last event";
  EXPECT_GT(n, 1);
}

TEST_F(InotifyWatch, ABreakEndsTheWaitAtOnce) {
  Write(dir.Path("fw.bin"), "first");
  ASSERT_TRUE(watch.Start(dir.Path("fw.bin")));
  brk.Raise();
  EXPECT_EQ(Next(), WatchResult::Interrupted);
  // The break is taken back: the watch waits again.
  brk.Clear();
  Write(dir.Path("fw.bin"), "second");
  EXPECT_EQ(Next(), WatchResult::Changed);
  EXPECT_FALSE(overdue);
}

TEST_F(InotifyWatch, ABreakThatLandsRightAfterTheLookEndsTheWait) {
  Write(dir.Path("fw.bin"), "first");
  ASSERT_TRUE(watch.Start(dir.Path("fw.bin")));
  const pthread_t waiting = ::pthread_self();
  for (const int signal_number : kBreakSignals) {
    SCOPED_TRACE(signal_number);
    brk.Clear();
    // The break is raised, and its signal sent, just after the watch found
    // none: a wait that blocks without that signal never wakes.
    bool landed = false;
    brk.OnLook = [&](int /*look*/) {
      if (!landed) {
        landed = true;
        brk.Raise();
        ::pthread_kill(waiting, signal_number);
      }
    };
    EXPECT_EQ(Next(), WatchResult::Interrupted);
    EXPECT_FALSE(overdue) << "the break was lost and only the time limit ended the wait";
    brk.OnLook = nullptr;
  }
}

TEST_F(InotifyWatch, ASignalThatRaisesNoBreakWaitsOn) {
  Write(dir.Path("fw.bin"), "first");
  ASSERT_TRUE(watch.Start(dir.Path("fw.bin")));
  const pthread_t waiting = ::pthread_self();
  brk.OnLook = [&](int look) {
    if (look == 1) {
      ::pthread_kill(waiting, SIGUSR1);
    }
    if (look == 2) {
      Write(dir.Path("fw.bin"), "second");
    }
  };
  EXPECT_EQ(Next(), WatchResult::Changed);
  EXPECT_EQ(Contents(dir.Path("fw.bin")), "second");
  EXPECT_FALSE(overdue);
}

}  // namespace
}  // namespace emuload::testing
