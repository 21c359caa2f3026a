#include "platform/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace emuload::testing {
namespace {

TEST(KeystrokeTail, OneKeystrokeIsOneKeyHoweverManyBytesItSends) {
  struct Case {
    const char* Label;
    std::vector<unsigned char> Bytes;  // the keystroke, then what followed it at once
    std::size_t Tail;                  // bytes after the first that belong to it
  };
  for (const Case& c : {
           Case{"a letter", {'q', 'w'}, 0},
           Case{"Up arrow", {0x1B, '[', 'A', 'q'}, 2},
           Case{"F5", {0x1B, '[', '1', '5', '~', 'q'}, 4},
           Case{"F1 as SS3", {0x1B, 'O', 'P', 'q'}, 2},
           Case{"Alt-x", {0x1B, 'x', 'q'}, 1},
           Case{"e acute in UTF-8", {0xC3, 0xA9, 'q'}, 1},
           Case{"euro sign", {0xE2, 0x82, 0xAC}, 2},
           Case{"an emoji", {0xF0, 0x9F, 0x98, 0x80}, 3},
           Case{"a stray continuation byte", {0xA9, 'q'}, 0},
       }) {
    const std::span<const unsigned char> next(c.Bytes.data() + 1, c.Bytes.size() - 1);
    EXPECT_EQ(platform::KeystrokeTail(c.Bytes[0], next), c.Tail) << c.Label;
  }
}

TEST(KeystrokeTail, AnIncompleteKeystrokeAsksForOneMoreByte) {
  const std::vector<unsigned char> csi = {'[', '1', '5'};
  EXPECT_EQ(platform::KeystrokeTail(0x1B, {}), 1U) << "ESC may start a sequence";
  EXPECT_EQ(platform::KeystrokeTail(0x1B, csi), 4U);
}

}  // namespace
}  // namespace emuload::testing
