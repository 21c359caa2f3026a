// The watch on Windows beyond the contract: a path with backslashes and
// another case than the names on disk is still the file's way.
#include "platform/windows/windows_file_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "system_twins.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

using platform::WatchResult;

TEST(WindowsFileWatch, TheWayIsTheSameInAnyCaseAndWithEitherSeparator) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path("out"));
  { std::ofstream(dir.Path("out/fw.bin")) << "first"; }
  const std::string spelled = dir.Path("OUT\\FW.BIN");
  ContractBreak brk;
  platform::WindowsFileWatch watch(brk, std::chrono::milliseconds(20));
  ASSERT_TRUE(watch.Start(spelled));
  std::thread build([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(dir.Path("out/fw.bin")) << "second";
  });
  // A wait that nothing ends is ended by a break, and fails.
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock lock(mutex);
    if (!done_changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
      brk.Raise(ContractBreak::Self());
    }
  });
  EXPECT_EQ(watch.WaitForChange(), WatchResult::Changed);
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  done_changed.notify_one();
  guard.join();
  build.join();
}

}  // namespace
}  // namespace emuload::testing
