#pragma once

#include <functional>
#include <thread>

namespace emuload::platform {

/// Starts `body` on a helper thread that no break reaches, so that a Ctrl-C
/// reaches the thread that waits (and ends its wait) and never a helper.
/// On Linux the thread blocks every signal (it inherits the signal mask in
/// force when it starts); on Windows a break comes to a thread of its own
/// anyway, and the helper is a plain thread.
std::thread StartSignalFreeThread(std::function<void()> body);

}  // namespace emuload::platform
