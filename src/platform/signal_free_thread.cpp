#include "platform/signal_free_thread.h"

#include <pthread.h>

#include <csignal>
#include <utility>

namespace emuload::platform {

std::thread StartSignalFreeThread(std::function<void()> body) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace emuload::platform
