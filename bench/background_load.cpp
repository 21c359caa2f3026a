#include "background_load.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

BackgroundLoad::BackgroundLoad(unsigned cores, LoadSession session, std::chrono::seconds most) {
  const std::string count = std::to_string(cores);
  const std::string timeout = std::to_string(most.count()) + "s";
  std::vector<std::string> words = {"stress-ng", "--cpu", count, "--timeout", timeout, "--quiet"};
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const std::string where = session == LoadSession::Other ? ", another session" : ", this session";
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  if (session == LoadSession::Other) {
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  }
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "stress-ng", nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (spawned == 0) {
    std::this_thread::sleep_for(kRampUp);
    // stress-ng that gave up at once (no writable working directory, say) is no load.
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
      children_.push_back(pid);
      what_ = "stress-ng --cpu " + count + " --timeout " + timeout + where;
      return;
    }
  }
  for (unsigned i = 0; i < cores; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (session == LoadSession::Other) {
        ::setsid();
      }
      ::alarm(static_cast<unsigned>(most.count()));
      Spin();
    }
    if (child > 0) {
      children_.push_back(child);
    }
  }
  what_ = count + " spinning processes" + where;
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
