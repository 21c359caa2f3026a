#pragma once

// What the tests of the file watches share: the steps of a build and what
// each wait comes to, taken one by one, and a wait that a lost wake-up
// cannot hang.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_watch.h"
#include "temp_dir.h"

namespace emuload::testing {

/// The quiet period of the watches under test.
constexpr std::chrono::milliseconds kSettle{20};
/// A wait that nothing ends by then is ended by a break, and fails its test.
constexpr std::chrono::seconds kWaitLimit{10};

inline void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

/// What the file at `path` holds now, as the run after the change reads it.
inline std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return "(gone)";
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Folder(const TempDir& dir, const std::string& name) { std::filesystem::create_directories(dir.Path(name)); }

/// One thing a build does, and what the next wait comes to; after a
/// change, the file holds `Holds`.
struct Step {
  std::function<void(const TempDir&)> Do;
  platform::WatchResult Then;
  std::string Holds;
};

/// `watch`'s next result. A wait still blocked after `kWaitLimit` is ended
/// by `end_wait` (which raises the break), so a lost wake-up fails its test
/// instead of hanging it.
inline platform::WatchResult GuardedWait(platform::FileWatch& watch, const std::function<void()>& end_wait) {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock lock(mutex);
    if (!done_changed.wait_for(lock, kWaitLimit, [&] { return done; })) {
      end_wait();
    }
  });
  const platform::WatchResult result = watch.WaitForChange();
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  done_changed.notify_one();
  guard.join();
  return result;
}

/// Takes each of `steps` in `dir`, each followed by the watch's next result
/// (`next`), which must be the step's; after a change, `image` holds what
/// the step says.
inline void TakeSteps(const TempDir& dir, const std::string& image, const std::vector<Step>& steps,
                      const std::function<platform::WatchResult()>& next) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].Do(dir);
    ASSERT_EQ(next(), steps[i].Then) << "step " << i;
    if (steps[i].Then == platform::WatchResult::Changed) {
      EXPECT_EQ(Contents(image), steps[i].Holds) << "step " << i;
    }
  }
}

}  // namespace emuload::testing
