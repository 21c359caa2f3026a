// The watch on Windows beyond the contract: a path with backslashes and
// another case than the names on disk is still the file's way.
#include "platform/windows/windows_file_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "system_twins.h"
#include "temp_dir.h"
#include "watch_steps.h"

namespace emuload::testing {
namespace {

using platform::WatchResult;

TEST(WindowsFileWatch, TheWayIsTheSameInAnyCaseAndWithEitherSeparator) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path("out"));
  { std::ofstream(dir.Path("out/fw.bin")) << "first"; }
  const std::string spelled = dir.Path("OUT\\FW.BIN");
  ContractBreak brk;
  platform::WindowsFileWatch watch(brk, kSettle);
  ASSERT_TRUE(watch.Start(spelled));
  std::thread build([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(dir.Path("out/fw.bin")) << "second";
  });
  // A wait that nothing ends is ended by a break, and fails.
  EXPECT_EQ(GuardedWait(watch, [&brk] { brk.Raise(ContractBreak::Self()); }), WatchResult::Changed);
  build.join();
}

}  // namespace
}  // namespace emuload::testing
