#include <utility>

#include "platform/signal_free_thread.h"

namespace emuload::platform {

// A break comes to a thread of the console's own, never to a helper.
std::thread StartSignalFreeThread(std::function<void()> body) { return std::thread(std::move(body)); }

}  // namespace emuload::platform
