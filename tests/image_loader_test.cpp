// The loader: raw images with a base, the warnings, record files as a
// whole, and the checksums of what is programmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/checksums.h"
#include "image/compression.h"
#include "image/format_table.h"
#include "image/hex_text.h"
#include "image/loader.h"

namespace emuload::testing {
namespace {

using image::AddressRange;
using image::Format;

std::vector<std::uint8_t> Counting(std::size_t size) {
  std::vector<std::uint8_t> file(size);
  for (std::size_t i = 0; i < size; ++i) {
    file[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  }
  return file;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

/// A raw file and a base, and what they program.
struct RawCase {
  const char* Label;
  std::size_t Size;
  std::uint32_t Base;
  std::size_t Bytes;  ///< file bytes in the window
  std::vector<std::string> Warnings;
};

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.Label; }

class RawFiles : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawFiles, PutFileByteBasePlusKAtBoardAddressK) {
  const RawCase& c = GetParam();
  const std::vector<std::uint8_t> file = Counting(c.Size);
  const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(file, c.Base);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Kind, Format::Raw);
  EXPECT_EQ(loaded->Bytes, c.Bytes);
  for (std::size_t k = 0; k < image::kImageBytes; ++k) {
    const std::size_t at = c.Base + k;
    ASSERT_EQ(loaded->Memory[k], at < file.size() ? file[at] : 0) << "board address " << k;
  }
  if (c.Bytes > 0) {
    EXPECT_EQ(loaded->Ranges, (std::vector<AddressRange>{{c.Base, c.Base + c.Bytes - 1}}));
  } else {
    EXPECT_TRUE(loaded->Ranges.empty());
  }
  EXPECT_EQ(loaded->Warnings, c.Warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Raw, RawFiles,
    ::testing::Values(
        RawCase{"empty", 0, 0, 0, {}}, RawCase{"short", 3000, 0, 3000, {}}, RawCase{"whole", 8192, 0, 8192, {}},
        RawCase{"longer",
                9000,
                0,
                8192,
                {"a raw image of 9000 bytes: only its first 8192 are programmed (-base=OFFSET programs the 8192 from "
                 "that file offset on)"}},
        RawCase{"top_of_a_27256", 32768, 0x6000, 8192, {}},
        RawCase{"middle_of_a_27256",
                32768,
                0x2000,
                8192,
                {"a raw image of 32768 bytes: only its bytes 0x2000-0x3FFF are programmed"}},
        RawCase{"ends_inside_the_window", 10000, 0x2000, 10000 - 0x2000, {}},
        RawCase{"odd_base_across_reads",
                200000,
                70001,
                8192,
                {"a raw image of 200000 bytes: only its bytes 0x11171-0x13170 are programmed"}},
        RawCase{"ends_inside_the_window_at_a_base", 0x6001, 0x6000, 1, {}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(RawFiles, AFileThatEndsBeforeItsBaseIsRefusedWithWhatToTypeInstead) {
  struct Case {
    std::size_t Size;
    std::uint32_t Base;
    std::string Reason;
  };
  const std::vector<Case> cases = {
      {100, 0x6000,
       "a raw image of 100 bytes ends before -base=0x6000: for a raw file -base is a file offset, not the address the "
       "image is built for; leave -base out to program it from its first byte"},
      {8192, 0xE000,
       "a raw image of 8192 bytes ends before -base=0xE000: for a raw file -base is a file offset, not the address the "
       "image is built for; leave -base out to program it from its first byte"},
      {0x6000, 0x6000,
       "a raw image of 24576 bytes ends before -base=0x6000: for a raw file -base is a file offset, not the address "
       "the image is built for; -base=OFFSET takes 8192 bytes from a file offset below 24576"},
      {0, 1,
       "a raw image of 0 bytes ends before -base=0x0001: for a raw file -base is a file offset, not the address the "
       "image is built for; leave -base out to program it from its first byte"},
  };
  for (const Case& c : cases) {
    const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(Counting(c.Size), c.Base);
    ASSERT_FALSE(loaded) << c.Size;
    EXPECT_EQ(loaded.Error().Kind, Format::Raw);
    EXPECT_EQ(loaded.Error().Reason, c.Reason);
    EXPECT_EQ(loaded.Error().Line, 0U);
  }
}

/// A source that gives `size` bytes of 0x55, or more bytes than anyone reads.
class EndlessSource final : public image::ByteSource {
 public:
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    std::fill(buffer.begin(), buffer.end(), 0x55);
    Total += buffer.size();
    return buffer.size();
  }
  std::size_t Total = 0;
};

TEST(RawFiles, AnEndlessFileIsProgrammedAndItsSizeCountedOnlySoFar) {
  EndlessSource source;  // /dev/zero, or a pipe that never ends
  const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(source, 0);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Bytes, 8192U);
  EXPECT_EQ(loaded->Memory.back(), 0x55);
  const std::size_t counted = 8192 + (std::size_t{16} << 20);
  EXPECT_EQ(source.Total, counted);
  EXPECT_EQ(loaded->Warnings, (std::vector<std::string>{"a raw image of more than " + std::to_string(counted) +
                                                        " bytes: only its first 8192 are programmed (-base=OFFSET "
                                                        "programs the 8192 from that file offset on)"}));
}

TEST(RawFiles, CompressedFilesAreProgrammedAsTheyAreWithAWarning) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Head;
  };
  for (const Case& c : {Case{"gzip", {0x1F, 0x8B, 0x08, 0x00}}, Case{"xz", {0xFD, '7', 'z', 'X', 'Z', 0x00, 0x00}},
                        Case{"bzip2", Bytes("BZh91AY&SY")}, Case{"zip", {'P', 'K', 0x03, 0x04, 0x14}},
                        Case{"zstd", {0x28, 0xB5, 0x2F, 0xFD, 0x04}}}) {
    const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(c.Head, 0);
    ASSERT_TRUE(loaded) << c.Name;
    EXPECT_EQ(loaded->Kind, Format::Raw);
    EXPECT_EQ(loaded->Bytes, c.Head.size());
    EXPECT_EQ(loaded->Memory[1], c.Head[1]);
    EXPECT_EQ(loaded->Warnings, (std::vector<std::string>{std::string("a ") + c.Name +
                                                          "-compressed file, programmed as its raw bytes (decompress "
                                                          "it first)"}))
        << c.Name;
  }
  for (const std::vector<std::uint8_t>& head :
       {Bytes("BZh"), Bytes("BZhx"), Bytes("PK"), std::vector<std::uint8_t>{0x1F}}) {
    EXPECT_FALSE(image::CompressionOf(head)) << std::string(head.begin(), head.end());
  }
}

TEST(RecordFiles, AreReadWholeWithTheirBase) {
  // CP/M padding on a file of more than 8 KB: the end record is far past the first 8 KB.
  std::string text;
  for (int i = 0; i < 500; ++i) {
    text += ":0300300002337A1E\r\n";
  }
  text += ":00000001FF\r\n\x1A";
  while (text.size() % 128 != 0) {
    text += '\x1A';
  }
  ASSERT_GT(text.size(), 8192U);
  const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(Bytes(text), 0);
  ASSERT_TRUE(loaded) << image::RefusalText(loaded.Error());
  EXPECT_EQ(loaded->Kind, Format::IntelHex);
  EXPECT_EQ(loaded->Bytes, 3U);
  EXPECT_EQ(loaded->Ranges, (std::vector<AddressRange>{{0x30, 0x32}}));

  const Result<image::LoadedImage, image::Refusal> based =
      image::LoadImage(Bytes(":04E00000A9018D00E5\n:02FFFE0000E021\n:00000001FF\n"), 0xE000);
  ASSERT_TRUE(based);
  EXPECT_EQ(based->Ranges, (std::vector<AddressRange>{{0xE000, 0xE003}, {0xFFFE, 0xFFFF}})) << "the image's addresses";
  EXPECT_EQ(based->Memory[0], 0xA9);
  EXPECT_EQ(based->Memory[0x1FFF], 0xE0);
}

TEST(RecordFiles, LargerThanAnyImageNeedsAreRefused) {
  std::string text;
  while (text.size() <= (std::size_t{1} << 20)) {
    text += ":0300300002337A1E\n";
  }
  const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(Bytes(text), 0);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.Error().Kind, Format::IntelHex);
  EXPECT_EQ(image::RefusalText(loaded.Error()), "larger than any 8K image needs");
}

TEST(Checksums, MatchTheKnownValues) {
  const std::vector<std::uint8_t> check = Bytes("123456789");
  EXPECT_EQ(image::Crc32(check), 0xCBF43926U) << "the CRC-32 check value";
  EXPECT_EQ(image::Crc32(Bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339U);
  EXPECT_EQ(image::Crc32({}), 0U);
  EXPECT_EQ(image::Sum16(check), 0x01DD);
  EXPECT_EQ(image::Sum16(std::vector<std::uint8_t>(8192, 0xFF)), 0xE000) << "the sum wraps at 16 bits";
  EXPECT_EQ(image::Crc32Text(0xCBF43926U), "CBF43926");
  EXPECT_EQ(image::Crc32Text(0x1AU), "0000001A");
  EXPECT_EQ(image::Sum16Text(0x0ABC), "0ABC");
}

TEST(Checksums, AreOfTheWholeBoardAsProgrammed) {
  // The zero fill counts: an empty raw file and a record file that gives one
  // zero byte both program 8 KB of zeros.
  const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(Bytes(":0100000000FF\n:00000001FF\n"), 0);
  ASSERT_TRUE(loaded);
  const Result<image::LoadedImage, image::Refusal> empty = image::LoadImage(std::vector<std::uint8_t>{}, 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(image::Crc32(loaded->Memory), image::Crc32(empty->Memory));
  EXPECT_EQ(image::Crc32Text(image::Crc32(empty->Memory)), "D8F49994") << "Python's zlib.crc32(bytes(8192))";
}

TEST(FormatTable, HoldsEachFormatOnceWithItsNameWordPatternsAndOneWayToTellIt) {
  std::vector<std::string_view> words;
  std::vector<std::string_view> names;
  std::vector<std::string_view> addressed;
  for (const image::FormatEntry& entry : image::FormatTable()) {
    SCOPED_TRACE(entry.Kind.Name());
    EXPECT_EQ(&image::EntryOf(entry.Kind), &entry);
    EXPECT_EQ(image::FormatName(entry.Kind), entry.Kind.Name());
    EXPECT_EQ(std::count(names.begin(), names.end(), entry.Kind.Name()), 0) << "each format once";
    names.push_back(entry.Kind.Name());
    if (entry.HasAddresses) {
      addressed.push_back(entry.Kind.Name());
    }
    EXPECT_EQ(entry.Fallback, &entry == &image::FormatTable().back()) << "the fallback is the last, and only it";
    EXPECT_EQ(entry.Word.empty(), entry.Files.empty()) << "what can be forced is named in the usage";
    EXPECT_NE(entry.Decode, nullptr);
    EXPECT_FALSE(entry.Magic != nullptr && entry.Dialect != nullptr) << "told one way only";
    EXPECT_EQ(entry.Word.empty(), entry.Patterns.empty()) << "what can be forced can be chosen in a dialog";
    if (entry.Word.empty()) {
      EXPECT_NE(entry.Magic, nullptr) << "a file that is no image is told by its first bytes";
      continue;
    }
    EXPECT_EQ(std::count(words.begin(), words.end(), entry.Word), 0) << "each word once";
    words.push_back(entry.Word);
    std::string upper(entry.Word);
    for (char& ch : upper) {
      ch = static_cast<char>(ch - 'a' + 'A');
    }
    EXPECT_EQ(image::FormatForWord(upper), entry.Kind) << "in any letter case";
  }
  EXPECT_EQ(words, (std::vector<std::string_view>{"ihex", "srec", "elf", "raw"}));
  EXPECT_EQ(names, (std::vector<std::string_view>{"Intel HEX", "S-record", "ELF", "o65 object", "UTF-16 text", "text",
                                                  "raw"}));
  EXPECT_EQ(addressed, (std::vector<std::string_view>{"Intel HEX", "S-record", "ELF"}));
  EXPECT_EQ(image::FormatTable().back().Kind, Format::Raw) << "raw is what is left";
  EXPECT_EQ(image::FallbackOf().Kind, Format::Raw);
  EXPECT_FALSE(image::FormatForWord("hex"));
  EXPECT_FALSE(image::FormatForWord("ihe"));
  EXPECT_FALSE(image::FormatForWord(""));
}

TEST(FormatTable, FilesThatAreNoImageAreRefusedByName) {
  struct Case {
    std::vector<std::uint8_t> File;
    Format Kind;
    std::string Reason;   ///< standing alone, as standard error and the window give it
    std::string Console;  ///< the console's line, which names the format once
  };
  const std::string hex = ":0300300002337A1E\r\n:00000001FF\r\n";
  std::vector<std::uint8_t> little{0xFF, 0xFE};
  std::vector<std::uint8_t> big{0xFE, 0xFF};
  for (const char ch : hex) {
    little.insert(little.end(), {static_cast<std::uint8_t>(ch), 0});
    big.insert(big.end(), {0, static_cast<std::uint8_t>(ch)});
  }
  const std::string o65 = "not an image (link it first: ld65 makes a binary or a HEX file of it)";
  const std::string utf16 =
      "whose records must be ASCII or UTF-8 text (it begins with a byte-order mark); save it as either, as assemblers "
      "and linkers write them";
  const std::string text = "not an image";
  const std::string raw_anyway = "-format=raw programs its bytes anyway";
  const std::vector<Case> cases = {
      {{0x01, 0x00, 'o', '6', '5', 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00},
       Format::O65,
       "an o65 object file, " + o65,
       "bad o65 object file, " + o65},
      {little, Format::Utf16Text, "a UTF-16 text file, " + utf16, "bad UTF-16 text file, " + utf16},
      {big, Format::Utf16Text, "a UTF-16 text file, " + utf16, "bad UTF-16 text file, " + utf16},
      // Text from end to end, with a line end and no record, named by what it looks like.
      {Bytes("/* blink */\r\n#include <8051.h>\r\nvoid main(void) { P1 = 0; }\r\n"), Format::Text,
       "a text file, " + text + ": it looks like C source; compile and link it first; " + raw_anyway,
       "bad text file, " + text + ": it looks like C source; compile and link it first; " + raw_anyway},
      {Bytes("XL2\nH 2 areas 3 global symbols\nM main\nA _CODE size 5 flags 0 addr 0\nT 00 00 3E 01 C9\n"),
       Format::Text,
       "a text file, " + text +
           ": it looks like an SDCC object file (.rel); link it first: sdcc or sdld makes an Intel HEX file (.ihx) of "
           "it; " +
           raw_anyway,
       "bad text file, " + text +
           ": it looks like an SDCC object file (.rel); link it first: sdcc or sdld makes an Intel HEX file (.ihx) of "
           "it; " +
           raw_anyway},
      {Bytes("Hexadecimal\n\nArea                    Addr        Size        Decimal Bytes (Attributes)\n"
             "--------------------    ----        ----        ------- ----- ------------\n"
             "_CODE                   00000000    00000005 =           5. bytes (REL,CON)\n"),
       Format::Text,
       "a text file, " + text +
           ": it looks like a linker's map; the linker writes the image beside it (.ihx, .hex, .s19, .bin or .elf); " +
           raw_anyway,
       "bad text file, " + text +
           ": it looks like a linker's map; the linker writes the image beside it (.ihx, .hex, .s19, .bin or .elf); " +
           raw_anyway},
      {Bytes("; blink\n\t.org 0xE000\nreset:\tlda #1\n"), Format::Text,
       "a text file, " + text + ": it looks like assembler source; assemble and link it first; " + raw_anyway,
       "bad text file, " + text + ": it looks like assembler source; assemble and link it first; " + raw_anyway},
      {Bytes("notes, caf\xC3\xA9 au lait\n"), Format::Text, "a text file, " + text + "; " + raw_anyway,
       "bad text file, " + text + "; " + raw_anyway},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(image::FormatOf(c.File), c.Kind) << c.Reason;
    const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(c.File, 0);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.Error().Kind, c.Kind);
    EXPECT_EQ(image::RefusalText(loaded.Error()), c.Reason);
    EXPECT_EQ(image::ConsoleRefusal(loaded.Error()), c.Console);
    image::SpanSource source(c.File);
    EXPECT_TRUE(image::LoadImage(source, image::LoadSettings{0, 0, Format::Raw})) << "-format=raw programs it";
  }
  // A raw ROM that merely begins with FF FE, as an erased part does, is raw.
  EXPECT_EQ(image::FormatOf(std::vector<std::uint8_t>{0xFF, 0xFE, 0xFF, 0xFF, 0x4C, 0x00, 0xE0}), Format::Raw);
  // Text without a line end (an empty file among them), and text with a
  // byte that no text holds, stay raw images.
  for (const std::vector<std::uint8_t>& raw : {std::vector<std::uint8_t>{}, Bytes("A"), Bytes("HELLO WORLD"),
                                               Bytes("line one\nline\x01two\n"), Bytes("cut \xC3\n")}) {
    EXPECT_EQ(image::FormatOf(raw), Format::Raw) << raw.size();
    EXPECT_TRUE(image::LoadImage(raw, 0)) << raw.size();
  }
}

TEST(FormatTable, AForcedFormatIsDecodedAsThatFormatWhateverTheContentSays) {
  const std::vector<std::uint8_t> file = Bytes(":00000001FF\n");
  const Result<image::LoadedImage, image::Refusal> detected = image::LoadImage(file, 0);
  ASSERT_FALSE(detected) << "records that hold no data";
  image::SpanSource source(file);
  const Result<image::LoadedImage, image::Refusal> raw =
      image::LoadImage(source, image::LoadSettings{0, 0, Format::Raw});
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->Kind, Format::Raw);
  EXPECT_EQ(raw->Bytes, file.size());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), raw->Memory.begin()));
}

/// A regular file of `size` bytes that can seek, counting the bytes it reads;
/// byte k holds k's low byte.
class SeekableSource final : public image::ByteSource {
 public:
  explicit SeekableSource(std::uint64_t size) : size_(size) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    std::size_t got = 0;
    while (got < buffer.size() && at_ < size_) {
      buffer[got++] = static_cast<std::uint8_t>(at_++);
    }
    BytesRead += got;
    return got;
  }
  std::uint64_t Skip(std::uint64_t count) override {
    const std::uint64_t passed = std::min(count, size_ - at_);
    at_ += passed;
    return passed;
  }
  std::optional<std::uint64_t> Size() override { return size_; }
  std::uint64_t BytesRead = 0;

 private:
  std::uint64_t size_;
  std::uint64_t at_ = 0;
};

TEST(RawFiles, ALargeBaseIsSeekedToAndOnlyTheWindowIsRead) {
  constexpr std::uint64_t kSixGigabytes = std::uint64_t{6} << 30;
  for (const std::uint32_t base : {0x2000U, 0x10000000U, 0xFFFFE000U}) {
    SCOPED_TRACE(base);
    SeekableSource told(kSixGigabytes);
    const Result<image::LoadedImage, image::Refusal> detected = image::LoadImage(told, base);
    ASSERT_TRUE(detected);
    EXPECT_EQ(detected->Bytes, 8192U);
    EXPECT_EQ(detected->Memory[1], static_cast<std::uint8_t>(base + 1));
    EXPECT_LE(told.BytesRead, 2U * 8192) << "the first 8 KB that tell the format, and the window";
    EXPECT_EQ(detected->Warnings,
              std::vector<std::string>{"a raw image of 6442450944 bytes: only its bytes " + image::AddressText(base) +
                                       "-" + image::AddressText(base + 8191U) + " are programmed"});
    SeekableSource forced(kSixGigabytes);
    const Result<image::LoadedImage, image::Refusal> raw =
        image::LoadImage(forced, image::LoadSettings{base, 0, Format::Raw});
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->Memory, detected->Memory);
    EXPECT_LE(forced.BytesRead, 8192U) << "the window alone";
  }
  // A source that cannot seek reads up to the base and drops it.
  EndlessSource stream;
  const Result<image::LoadedImage, image::Refusal> streamed = image::LoadImage(stream, 0x100000);
  ASSERT_TRUE(streamed);
  EXPECT_EQ(streamed->Memory[0], 0x55);
  EXPECT_GE(stream.Total, 0x100000U + 8192);
}

}  // namespace
}  // namespace emuload::testing
