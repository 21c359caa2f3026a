// ELF files: loaded by their segments' physical addresses, strictly.
#include "image/elf_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "elf_builder.h"
#include "image/checksums.h"
#include "image/loader.h"

namespace emuload::testing {
namespace {

using image::AddressRange;
using image::Format;

const std::vector<std::uint8_t> kCode = {0xA9, 0x01, 0x8D, 0x00, 0x02, 0x4C, 0x00, 0xE0};
const std::vector<std::uint8_t> kData = {0x11, 0x22, 0x33, 0x44};
const std::vector<std::uint8_t> kVectors = {0x00, 0xE0, 0x00, 0xE0, 0x00, 0xE0};

/// A ROM at 0xE000 as linkers lay one out: code, data that runs in RAM but
/// is kept in ROM, a .bss in RAM alone, a note, and the vectors at the top.
ElfLayout Rom(bool wide, bool big_endian) {
  return ElfLayout{
      wide,
      big_endian,
      elf::kExecutable,
      {SegmentLayout{0xE000, kCode}, SegmentLayout{0xE008, kData, 0, 0x0200}, SegmentLayout{0x0204, {}, 64},
       SegmentLayout{0x0400, {0xEE, 0xEE}, 0, 0, elf::kNote}, SegmentLayout{0xFFFA, kVectors}}};
}

struct Layout {
  const char* Label;
  bool Wide;
  bool BigEndian;
};

void PrintTo(const Layout& c, std::ostream* os) { *os << c.Label; }

class ElfLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(ElfLayouts, LoadTheFileBytesOfEachLoadableSegmentAtItsPhysicalAddress) {
  const std::vector<std::uint8_t> file = MakeElf(Rom(GetParam().Wide, GetParam().BigEndian));
  ASSERT_EQ(image::FormatOf(file), Format::Elf);
  const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(file, 0xE000);
  ASSERT_TRUE(loaded) << image::RefusalText(loaded.Error());
  EXPECT_EQ(loaded->Kind, Format::Elf);
  EXPECT_EQ(loaded->Bytes, 18U);
  EXPECT_EQ(loaded->Ranges, (std::vector<AddressRange>{{0xE000, 0xE00B}, {0xFFFA, 0xFFFF}}));
  std::array<std::uint8_t, image::kImageBytes> expected{};
  std::copy(kCode.begin(), kCode.end(), expected.begin());
  std::copy(kData.begin(), kData.end(), expected.begin() + 8);
  std::copy(kVectors.begin(), kVectors.end(), expected.begin() + 0x1FFA);
  EXPECT_EQ(loaded->Memory, expected) << "no .bss, no note, nothing at the run address of the data";
  EXPECT_TRUE(loaded->Warnings.empty());
}

TEST_P(ElfLayouts, ASegmentOutsideTheWindowIsRefusedWithItsAddressAndTheBaseThatLoadsIt) {
  const std::vector<std::uint8_t> file = MakeElf(Rom(GetParam().Wide, GetParam().BigEndian));
  const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(file, 0);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.Error().Kind, Format::Elf);
  EXPECT_EQ(loaded.Error().Line, 0U);
  EXPECT_EQ(image::RefusalText(loaded.Error()),
            "the loadable segment at 0xE000-0xE007, outside 0x0000-0x1FFF; -base=0xE000 loads it");
}

INSTANTIATE_TEST_SUITE_P(Elf, ElfLayouts,
                         ::testing::Values(Layout{"elf32_little", false, false}, Layout{"elf32_big", false, true},
                                           Layout{"elf64_little", true, false}, Layout{"elf64_big", true, true}),
                         [](const auto& info) { return std::string(info.param.Label); });

/// A file that is refused, and why.
struct BadElf {
  const char* Label;
  std::vector<std::uint8_t> File;
  std::string Reason;
};

void PrintTo(const BadElf& c, std::ostream* os) { *os << c.Label; }

class BadElfFiles : public ::testing::TestWithParam<BadElf> {};

TEST_P(BadElfFiles, AreRefusedWithTheReason) {
  const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(GetParam().File, 0);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.Error().Kind, Format::Elf);
  EXPECT_EQ(image::RefusalText(loaded.Error()), GetParam().Reason);
}

std::vector<std::uint8_t> Changed(std::vector<std::uint8_t> file, std::size_t at, std::uint8_t value) {
  file.at(at) = value;
  return file;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> file, std::size_t size) {
  file.resize(size);
  return file;
}

const ElfLayout kSmall{false, false, elf::kExecutable, {SegmentLayout{0x0000, kCode}}};
/// The offsets of fields in the 32-bit little-endian header of kSmall.
constexpr std::size_t kHeaderSize = offsetof(elf::Header32, HeaderSize);
constexpr std::size_t kEntrySize = offsetof(elf::Header32, ProgramHeaderSize);
constexpr std::size_t kEntries = offsetof(elf::Header32, ProgramHeaderCount);
constexpr std::size_t kFirstMemorySize = sizeof(elf::Header32) + offsetof(elf::ProgramHeader32, MemorySize);

INSTANTIATE_TEST_SUITE_P(
    Elf, BadElfFiles,
    ::testing::Values(
        BadElf{"unknown_class", Changed(MakeElf(kSmall), elf::kClassAt, 3),
               "unknown ELF class 3 (1 is 32-bit, 2 is 64-bit)"},
        BadElf{"unknown_byte_order", Changed(MakeElf(kSmall), elf::kDataAt, 0), "unknown ELF byte order 0"},
        BadElf{"identification_version", Changed(MakeElf(kSmall), elf::kVersionAt, 2), "ELF version 2, not 1"},
        BadElf{"just_the_magic", {0x7F, 'E', 'L', 'F'}, "the ELF identification runs past the end of the file"},
        BadElf{"cut_in_the_header", Cut(MakeElf(kSmall), 40), "the ELF header runs past the end of the file"},
        BadElf{"header_size", Changed(MakeElf(kSmall), kHeaderSize, 64), "an ELF header of 64 bytes, not 52"},
        BadElf{"object_file", MakeElf(ElfLayout{false, false, elf::kRelocatable, {}}),
               "a relocatable object file, not an executable (link it first)"},
        BadElf{"shared_object", MakeElf(ElfLayout{true, true, elf::kSharedObject, {SegmentLayout{0, kCode}}}),
               "a shared object, not an executable"},
        BadElf{"no_program_headers", MakeElf(ElfLayout{false, false, elf::kExecutable, {}}),
               "no program headers, so nothing to load"},
        BadElf{"program_header_size", Changed(MakeElf(kSmall), kEntrySize, 40), "program headers of 40 bytes, not 32"},
        BadElf{"program_headers_past_the_end", Changed(MakeElf(kSmall), kEntries, 9),
               "the program header table runs past the end of the file"},
        BadElf{"segment_past_the_end", Cut(MakeElf(kSmall), sizeof(elf::Header32) + sizeof(elf::ProgramHeader32) + 4),
               "the loadable segment at 0x0000 (file offset 0x54) runs past the end of the file"},
        BadElf{"more_in_the_file_than_in_memory", Changed(MakeElf(kSmall), kFirstMemorySize, 4),
               "the loadable segment at 0x0000 has 0x8 bytes in the file but only 0x4 in memory"},
        BadElf{"segment_larger_than_the_board",
               MakeElf(ElfLayout{
                   false, false, elf::kExecutable, {SegmentLayout{0x0000, std::vector<std::uint8_t>(8193, 0x5A)}}}),
               "the loadable segment at 0x0000-0x2000, outside 0x0000-0x1FFF"},
        BadElf{
            "overlapping_segments",
            MakeElf(ElfLayout{
                false, false, elf::kExecutable, {SegmentLayout{0x0000, kCode}, SegmentLayout{0x0004, {0x02, 0x99}}}}),
            "overlapping segments give address 0x0005 both 0x4C and 0x99"},
        BadElf{"only_memory", MakeElf(ElfLayout{false, false, elf::kExecutable, {SegmentLayout{0x0200, {}, 64}}}),
               "it holds no data"},
        BadElf{"two_windows",
               MakeElf(ElfLayout{
                   false, false, elf::kExecutable, {SegmentLayout{0x0000, kCode}, SegmentLayout{0xFFFA, kVectors}}}),
               "the loadable segment at 0xFFFA-0xFFFF, outside 0x0000-0x1FFF"},
        BadElf{"a_segment_below_the_rom",
               MakeElf(ElfLayout{false, false, elf::kExecutable, {SegmentLayout{0xD000, kCode}}}),
               "the loadable segment at 0xD000-0xD007, outside 0x0000-0x1FFF; -base=0xC000 loads it"},
        // Image addresses are 32 bits, whatever the class of the file.
        BadElf{"a_segment_running_past_32_bits",
               MakeElf(ElfLayout{false, false, elf::kExecutable, {SegmentLayout{0xFFFFFFFC, kCode}}}),
               "the loadable segment at 0xFFFFFFFC runs past 0xFFFFFFFF, the end of the 32-bit address space"},
        BadElf{"a_wide_segment_running_past_32_bits",
               MakeElf(ElfLayout{true, true, elf::kExecutable, {SegmentLayout{0xFFFFFFFF, kCode}}}),
               "the loadable segment at 0xFFFFFFFF runs past 0xFFFFFFFF, the end of the 32-bit address space"},
        BadElf{"a_segment_above_32_bits",
               MakeElf(ElfLayout{true, false, elf::kExecutable, {SegmentLayout{0x100000000, kCode}}}),
               "a loadable segment lies above 0xFFFFFFFF, the end of the 32-bit address space"}),
    [](const auto& info) { return std::string(info.param.Label); });

std::vector<std::uint8_t> Fixture(const std::string& name) {
  std::ifstream in(std::string(EMULOAD_ELF_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// What a real linker made of tests/elf/rom.s and rom.ld.
struct Linked {
  const char* File;
  std::vector<AddressRange> Ranges;
  std::uint64_t DataAt;  ///< where the linker put the data's load address
};

void PrintTo(const Linked& c, std::ostream* os) { *os << c.File; }

class LinkedFiles : public ::testing::TestWithParam<Linked> {};

TEST_P(LinkedFiles, LoadAsTheirLinkerLaidThemOut) {
  const Linked& c = GetParam();
  const std::vector<std::uint8_t> file = Fixture(c.File);
  ASSERT_FALSE(file.empty()) << c.File;
  const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(file, 0xE000);
  ASSERT_TRUE(loaded) << image::RefusalText(loaded.Error());
  EXPECT_EQ(loaded->Kind, Format::Elf);
  EXPECT_EQ(loaded->Ranges, c.Ranges);
  const auto at = [&](std::uint64_t address) { return loaded->Memory.at(address - 0xE000); };
  for (std::size_t i = 0; i < kCode.size(); ++i) {
    EXPECT_EQ(at(0xE000 + i), kCode[i]) << i;
  }
  EXPECT_EQ(std::string(&loaded->Memory[8], &loaded->Memory[13]), "table");
  for (std::size_t i = 0; i < kData.size(); ++i) {
    EXPECT_EQ(at(c.DataAt + i), kData[i]) << i;
  }
  for (std::size_t i = 0; i < kVectors.size(); ++i) {
    EXPECT_EQ(at(0xFFFA + i), kVectors[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Elf, LinkedFiles,
    ::testing::Values(Linked{"rom-i386.elf", {{0xE000, 0xE010}, {0xFFFA, 0xFFFF}}, 0xE00D},
                      Linked{"rom-x86-64.elf", {{0xE000, 0xE010}, {0xFFFA, 0xFFFF}}, 0xE00D},
                      Linked{"rom-mips.elf", {{0xE000, 0xE00C}, {0xE010, 0xE013}, {0xFFFA, 0xFFFF}}, 0xE010},
                      Linked{"rom-ppc64.elf", {{0xE000, 0xE014}, {0xFFFA, 0xFFFF}}, 0xE00D}),
    [](const auto& info) {
      std::string name = info.param.File;
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return name;
    });

TEST(LinkedFiles, ProgramWhatObjcopyMakesOfThem) {
  // GNU objcopy -O binary --gap-fill 0 of rom-i386.elf, put through
  // Python's zlib.crc32 and summed: the same 8 KB from 0xE000.
  for (const char* name : {"rom-i386.elf", "rom-x86-64.elf"}) {
    const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(Fixture(name), 0xE000);
    ASSERT_TRUE(loaded) << name;
    EXPECT_EQ(image::Crc32Text(image::Crc32(loaded->Memory)), "D1CE6BDB") << name;
    EXPECT_EQ(image::Sum16Text(image::Sum16(loaded->Memory)), "07B7") << name;
  }
}

/// A source that counts what is read from it.
class CountingSource final : public image::ByteSource {
 public:
  explicit CountingSource(std::span<const std::uint8_t> bytes) : inner_(bytes) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    const std::size_t got = inner_.Read(buffer);
    Total += got;
    return got;
  }
  std::size_t Total = 0;

 private:
  image::SpanSource inner_;
};

TEST(Elf, IsReadOnlyAsFarAsItsSegmentsLie) {
  // Debugging sections after the segments, as a build with -g has them.
  std::vector<std::uint8_t> file = MakeElf(ElfLayout{false, false, elf::kExecutable, {SegmentLayout{0x0000, kCode}}});
  const std::size_t needed = file.size();
  file.resize(std::size_t{4} << 20, 0xDB);
  CountingSource source(file);
  const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(source, 0);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Bytes, kCode.size());
  EXPECT_GE(source.Total, needed);
  EXPECT_LE(source.Total, std::max<std::size_t>(needed, image::kImageBytes)) << "the first 8 KB tell the format";
}

}  // namespace
}  // namespace emuload::testing
