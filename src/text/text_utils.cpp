#include "text/text_utils.h"

namespace emuload::text {

const std::array<std::uint8_t, 39> UpCaseTable = {
    0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45,  // 0x81-0x88: ü é â ä à å ç ê
    0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F, 0x90,  // 0x89-0x90: ë è ï î ì Ä Å É
    0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59,  // 0x91-0x98: æ Æ ô ö ò û ù ÿ
    0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41,  // 0x99-0xA0: Ö Ü ¢ £ ¥ ₧ ƒ á
    0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,        // 0xA1-0xA7: í ó ú ñ Ñ ª º
};

const std::array<std::uint8_t, 38> LoCaseTable = {
    0x87, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,  // 0x80-0x87: Ç ü é â ä à å ç
    0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x84, 0x86,  // 0x88-0x8F: ê ë è ï î ì Ä Å
    0x82, 0x91, 0x91, 0x93, 0x94, 0x95, 0x96, 0x97,  // 0x90-0x97: É æ Æ ô ö ò û ù
    0x98, 0x94, 0x81, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // 0x98-0x9F: ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA4,              // 0xA0-0xA5: á í ó ú ñ Ñ
};

namespace {
constexpr std::uint8_t kCaseOffset = 0x20;  // distance between A-Z and a-z
}  // namespace

std::uint8_t LoCaseChar(std::uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') {
    return static_cast<std::uint8_t>(ch + kCaseOffset);
  }
  if (ch >= kLoCaseTableFirst && ch < kLoCaseTableFirst + LoCaseTable.size()) {
    return LoCaseTable[ch - kLoCaseTableFirst];
  }
  return ch;
}

std::uint8_t UpCaseChar(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') {
    return static_cast<std::uint8_t>(ch - kCaseOffset);
  }
  if (ch >= kUpCaseTableFirst && ch < kUpCaseTableFirst + UpCaseTable.size()) {
    return UpCaseTable[ch - kUpCaseTableFirst];
  }
  return ch;
}

ShortString MapStr(const ShortString& source, CharMapping mapping) {
  ShortString result;
  for (std::size_t position = 1; position <= source.Length(); ++position) {
    result.Append(mapping(source.At(position)));
  }
  return result;
}

ShortString LowerStr(const ShortString& source) { return MapStr(source, LoCaseChar); }

ShortString UpperStr(const ShortString& source) { return MapStr(source, UpCaseChar); }

ShortString ByteToBin(std::uint8_t value) {
  ShortString result;
  for (int bit = 7; bit >= 0; --bit) {
    result.Append(static_cast<std::uint8_t>(HexDigits[(value >> bit) & 1U]));
  }
  return result;
}

}  // namespace emuload::text
