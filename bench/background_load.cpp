#include "background_load.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace emuload::bench {
namespace {
/// Time for the load to reach every core before anything is measured.
constexpr std::chrono::milliseconds kRampUp{1500};

[[noreturn]] void Spin() {
  volatile unsigned long counter = 0;
  for (;;) {
    counter = counter + 1;
  }
}
}  // namespace

BackgroundLoad::BackgroundLoad(unsigned cores) {
  const std::string count = std::to_string(cores);
  std::vector<std::string> words = {"stress-ng", "--cpu", count, "--quiet"};
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "stress-ng", nullptr, nullptr, argv.data(), environ) == 0) {
    std::this_thread::sleep_for(kRampUp);
    // stress-ng that gave up at once (no writable working directory, say) is no load.
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
      children_.push_back(pid);
      what_ = "stress-ng --cpu " + count;
      return;
    }
  }
  for (unsigned i = 0; i < cores; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      Spin();
    }
    if (child > 0) {
      children_.push_back(child);
    }
  }
  what_ = count + " spinning processes";
  std::this_thread::sleep_for(kRampUp);
}

BackgroundLoad::~BackgroundLoad() {
  for (const pid_t child : children_) {
    ::kill(child, SIGTERM);
  }
  for (const pid_t child : children_) {
    ::waitpid(child, nullptr, 0);
  }
}

}  // namespace emuload::bench
