/*
 * Checks when a StallNotice writes its line: once a wait outlasts the limit, again for a later
 * long wait, and not for short ones. The last test goes through Services, with a file read that
 * blocks on demand. Lines may arrive from another thread, so the console guards them with a mutex
 * and the tests wait on a condition variable instead of sleeping.
 */
#include "platform/stall_notice.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"

namespace emuload::testing {
namespace {

using std::chrono::milliseconds;

/// A console that a helper thread may write to while the test waits for it.
class SharedConsole final : public platform::Console {
 public:
  void Write(std::string_view /*bytes*/) override {}
  void WriteError(std::string_view line) override {
    {
      const std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    }
    written_.notify_all();
  }
  /// Waits up to `limit` for `count` lines; gives the lines seen.
  std::vector<std::string> AwaitLines(std::size_t count, milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so a line written earlier is not missed. When the
    // limit runs out the lines so far are returned, and the caller's comparison fails instead of
    // hanging.
    written_.wait_for(lock, limit, [this, count] { return lines_.size() >= count; });
    return lines_;
  }
  std::vector<std::string> Lines() {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable written_;
  std::vector<std::string> lines_;
};

/// Long enough for a notice that is due to have come on a loaded machine.
constexpr milliseconds kPatience{10'000};

TEST(StallNotice, AWaitThatLastsIsToldOnceAndEachLaterLongWaitAgain) {
  SharedConsole console;
  platform::StallNotice notice(console, "waiting for f", milliseconds(20));
  notice.Begin();
  EXPECT_EQ(console.AwaitLines(1, kPatience), std::vector<std::string>{"waiting for f"});
  notice.End();
  notice.Begin();
  // The console keeps the first wait's line, so the second wait is proved by a count of two.
  EXPECT_EQ(console.AwaitLines(2, kPatience), (std::vector<std::string>{"waiting for f", "waiting for f"}));
  notice.End();
}

TEST(StallNotice, WaitsThatEndInTimeAreNotTold) {
  SharedConsole console;
  {
    // The notice lives in an inner scope: it is destroyed before the lines are read, and the
    // console outlives it.
    platform::StallNotice notice(console, "waiting for f", kPatience);
    for (int wait = 0; wait < 1000; ++wait) {
      const platform::StallWait one(notice);
    }
  }
  EXPECT_TRUE(console.Lines().empty());
}

/// Image files whose read blocks until the test lets it go.
class BlockingFiles final : public platform::BlockFiles {
 public:
  Status Open(const std::string& /*name*/) override { return {}; }
  Result<std::size_t> ReadSome(std::span<std::uint8_t> /*buffer*/) override {
    std::unique_lock lock(mutex_);
    // Once set, free_ stays set, so a read that starts after Release returns at once.
    released_.wait(lock, [this] { return free_; });
    return std::size_t{0};
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      free_ = true;
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_ = false;
};

TEST(StallNotice, AnImageReadThatBlocksSaysItWaitsForTheFile) {
  FakePlatform p;
  SharedConsole console;
  BlockingFiles files;
  platform::Services services(platform::Devices{console, p.Clock, p.Speaker, p.Keyboard, files, p.Break});
  // ReadFile blocks until Release, so it needs its own thread while the test watches the console.
  std::thread reader([&services] {
    std::array<std::uint8_t, 16> buffer{};
    (void)services.ReadFile("slow.bin", buffer, {0, 0});
  });
  const std::vector<std::string> lines = console.AwaitLines(1, kPatience);
  files.Release();
  // Joined before the ASSERT, which leaves the test on failure; destroying a thread still joinable
  // would end the whole program.
  reader.join();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0], "waiting for slow.bin, whose read has given no data for a second; Ctrl-C gives up");
}

}  // namespace
}  // namespace emuload::testing
