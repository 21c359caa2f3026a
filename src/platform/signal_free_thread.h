#pragma once

#include <pthread.h>

#include <csignal>
#include <thread>
#include <utility>

namespace emuload::platform {

/// Starts `body` on a thread that blocks every signal, so that a Ctrl-C
/// reaches the thread that waits (and ends its wait) and never a helper.
/// The new thread inherits the signal mask in force when it starts.
template <typename Body>
std::thread StartSignalFreeThread(Body&& body) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread thread(std::forward<Body>(body));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace emuload::platform
