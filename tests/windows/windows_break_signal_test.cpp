// The break twin: the console's Ctrl-C and Ctrl-Break raise it, flag and
// event together, and Clear takes both back.
#include "platform/windows/windows_break_signal.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace emuload::testing {
namespace {

bool EventSet() { return ::WaitForSingleObject(platform::BreakEvent(), 0) == WAIT_OBJECT_0; }

TEST(WindowsBreakSignal, CtrlCAndCtrlBreakRaiseItAndClearTakesItBack) {
  platform::WindowsBreakSignal brk;
  for (const DWORD type : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
    brk.Clear();
    EXPECT_FALSE(brk.Requested());
    EXPECT_FALSE(EventSet());
    EXPECT_TRUE(platform::HandleConsoleControl(type)) << type;
    EXPECT_TRUE(brk.Requested()) << type;
    EXPECT_TRUE(EventSet()) << "every wait sees it: " << type;
  }
  brk.Clear();
  EXPECT_FALSE(platform::HandleConsoleControl(0x7F)) << "an event of no break is the next handler's";
  EXPECT_FALSE(brk.Requested());
  EXPECT_FALSE(EventSet());
}

}  // namespace
}  // namespace emuload::testing
