// The keyboard twin: which console records are keys, and keys from a pipe
// or a file through its seam (an input handle and a break event of the
// test's own).
#include "platform/windows/windows_keyboard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/windows/wide_text.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

using platform::KeyResult;
using platform::OwnedHandle;

struct RecordCase {
  const char* What;
  bool Down;
  std::uint16_t Key;
  wchar_t Character;
  bool IsKey;
};

TEST(WindowsKeyboard, OneKeystrokeIsOneKeyAndModifiersAloneAreNone) {
  // A release is never a key. A press with no character still counts if it is an arrow or a
  // function key, but not if it is a modifier or a lock key. An emoji arrives as two UTF-16
  // halves, and only the first counts: 0xD83D then 0xDE00 is one key, not two.
  const RecordCase cases[] = {
      {"a letter", true, 'A', L'a', true},
      {"a letter let go", false, 'A', L'a', false},
      {"Enter", true, VK_RETURN, L'\r', true},
      {"Escape", true, VK_ESCAPE, 0x1B, true},
      {"an arrow", true, VK_LEFT, 0, true},
      {"a function key", true, VK_F5, 0, true},
      {"Shift alone", true, VK_SHIFT, 0, false},
      {"Ctrl alone", true, VK_CONTROL, 0, false},
      {"Alt alone", true, VK_MENU, 0, false},
      {"Caps Lock", true, VK_CAPITAL, 0, false},
      {"Num Lock", true, VK_NUMLOCK, 0, false},
      {"an emoji's first half", true, VK_PACKET, 0xD83D, true},
      {"an emoji's second half", true, VK_PACKET, 0xDE00, false},
      {"a letter beyond the ANSI code page", true, VK_PACKET, 0x0416, true},
  };
  for (const RecordCase& c : cases) {
    EXPECT_EQ(platform::IsKeystroke(c.Down, c.Key, c.Character), c.IsKey) << c.What;
  }
}

class WindowsKeyboardSeam : public ::testing::Test {
 protected:
  // Manual-reset and not raised at first. Once set it stays set, so every later wait sees the
  // break too; an auto-reset event would be used up by the first wait. Each test gets a fresh one
  // with its fixture.
  OwnedHandle break_event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

TEST_F(WindowsKeyboardSeam, FromAPipeEachByteIsAKeyUntilTheWriterGoes) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_NE(::CreatePipe(&read_end, &write_end, nullptr, 0), 0);
  const OwnedHandle reader(read_end);
  // Not const, unlike the reader, because the test closes it midway.
  OwnedHandle writer(write_end);
  DWORD written = 0;
  // The three bytes an arrow key sends in a terminal. From a pipe they are not put together into
  // one key: each byte is a key of its own.
  ASSERT_NE(::WriteFile(writer.Get(), "\x1B[A", 3, &written, nullptr), 0);
  platform::WindowsKeyboard keys(reader.Get(), break_event.Get());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(keys.WaitKey(), KeyResult::Key) << "byte " << i;
  }
  // This was the pipe's only write end, so the next wait finds the pipe broken, which counts as
  // the end of the input and not as an error.
  writer.Close();
  EXPECT_EQ(keys.WaitKey(), KeyResult::EndOfInput);
}

TEST_F(WindowsKeyboardSeam, ABreakEndsTheWaitForAPipesNextByte) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_NE(::CreatePipe(&read_end, &write_end, nullptr, 0), 0);
  const OwnedHandle reader(read_end);
  // Kept open to the end of the test; if it were closed, the wait would end with `EndOfInput`
  // instead of the break.
  const OwnedHandle writer(write_end);
  platform::WindowsKeyboard keys(reader.Get(), break_event.Get());
  std::thread breaker([&] {
    // The delay lets the main thread get into its wait first, so that the break ends a wait
    // already under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::SetEvent(break_event.Get());
  });
  EXPECT_EQ(keys.WaitKey(), KeyResult::Interrupted);
  breaker.join();
  EXPECT_EQ(keys.WaitKey(), KeyResult::Interrupted) << "a break still raised ends the next wait at once";
}

TEST_F(WindowsKeyboardSeam, FromAFileEachByteIsAKeyToItsEnd) {
  // Binary mode keeps the file at three bytes; in text mode the `\n` would be written as `\r\n`
  // and make a fourth key.
  TempDir dir;
  { std::ofstream(dir.Path("keys.txt"), std::ios::binary) << "y\r\n"; }
  const OwnedHandle file(::CreateFileW(platform::WideOf(dir.Path("keys.txt")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file.Valid());
  platform::WindowsKeyboard keys(file.Get(), break_event.Get());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(keys.WaitKey(), KeyResult::Key) << "byte " << i;
  }
  EXPECT_EQ(keys.WaitKey(), KeyResult::EndOfInput);
  keys.Restore();
  // The file's position is still at its end, so looking afresh finds the end again and not the
  // first byte.
  EXPECT_EQ(keys.WaitKey(), KeyResult::EndOfInput) << "after Restore the input is looked at afresh";
}

/// The console's own records, as its keys put them in: Left down and up,
/// Shift alone, then `a` down and up. A console is there only when the
/// test runs in a terminal (ctest's `windows_console_keys` runs it under a
/// pseudo-terminal and sets EMULOAD_CONSOLE_EXPECTED, so it cannot pass by
/// being skipped).
TEST(WindowsConsoleKeys, OneKeystrokeIsOneStepAndTheModeIsGivenBack) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD before = 0;
  // `GetConsoleMode` fails on anything that is not a console, which makes it the test for one. The
  // mode it returns is what the keyboard must give back.
  if (::GetConsoleMode(input, &before) == 0) {
    if (std::getenv("EMULOAD_CONSOLE_EXPECTED") != nullptr) {
      FAIL() << "standard input is no console";
    }
    GTEST_SKIP() << "standard input is no console";
  }
  ::FlushConsoleInputBuffer(input);
  const auto key = [](bool down, WORD virtual_key, wchar_t character) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
  };
  // Five records hold two keys. The first wait takes Left down; the second passes over Left up and
  // Shift and takes `a` down. The release of `a` is left over for the third wait, which must not
  // end on it.
  const INPUT_RECORD records[] = {key(true, VK_LEFT, 0), key(false, VK_LEFT, 0), key(true, VK_SHIFT, 0),
                                  key(true, 'A', L'a'), key(false, 'A', L'a')};
  DWORD written = 0;
  ASSERT_NE(::WriteConsoleInputW(input, records, 5, &written), 0);
  // Declared outside the block so that it outlives the keyboard that waits on it.
  const OwnedHandle break_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  {
    platform::WindowsKeyboard keys(input, break_event.Get());
    EXPECT_EQ(keys.WaitKey(), KeyResult::Key) << "the arrow";
    // Read between two waits, so it shows the mode the keyboard keeps while it is in use.
    DWORD during = 0;
    ASSERT_NE(::GetConsoleMode(input, &during), 0);
    EXPECT_EQ(during & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0U) << "no line input, no echo";
    EXPECT_NE(during & ENABLE_PROCESSED_INPUT, 0U) << "Ctrl-C stays a break";
    EXPECT_EQ(keys.WaitKey(), KeyResult::Key) << "the letter; its arrow's release and Shift were no keys";
    std::thread breaker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ::SetEvent(break_event.Get());
    });
    EXPECT_EQ(keys.WaitKey(), KeyResult::Interrupted) << "the letter's release was no key either";
    breaker.join();
    keys.Restore();
    DWORD after = 0;
    ASSERT_NE(::GetConsoleMode(input, &after), 0);
    EXPECT_EQ(after, before) << "the console's mode is given back";
    // The break is still raised, so this returns at once. It also puts the keyboard to use again
    // after `Restore`, so the check after the block covers what its destructor gives back.
    EXPECT_EQ(keys.WaitKey(), KeyResult::Interrupted);
  }
  DWORD at_end = 0;
  ASSERT_NE(::GetConsoleMode(input, &at_end), 0);
  EXPECT_EQ(at_end, before) << "and given back when the keyboard goes";
}

}  // namespace
}  // namespace emuload::testing
