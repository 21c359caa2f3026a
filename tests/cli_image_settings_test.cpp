// Whole-program runs of the image settings and of files that are no image:
// a raw image past its base, addresses past 64 KB and 32 bits (of record and
// ELF files), UTF-16 text, o65 objects, -fill= and -format=. Each case: the
// exit code, both streams, and the board's memory after the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "child_process.h"
#include "cli_fixture.h"
#include "elf_builder.h"
#include "expected_output.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

// The file content of a text, one byte per character with no terminating zero added. Within this
// namespace the name means this function, so the reads of the board below spell out the vector
// type.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

/// What the board held before each run: a run that stores nothing leaves it so.
const std::vector<std::uint8_t> kBefore(8192, 0x77);

// Puts the image's real path wherever a row says FILE, in its arguments and in both expected
// streams. The path is known only once the test has its directory, long after the table's rows are
// written. A row must therefore not use these four capitals for anything else, or they would be
// replaced too.
std::string Replaced(std::string text, const std::string& path) {
  // The search resumes after the path just put in, not inside it: a path that itself contained
  // FILE would otherwise be replaced again and again without end. With an eight-character path put
  // in at 0, the next search starts at 8.
  for (std::size_t at = text.find("FILE"); at != std::string::npos; at = text.find("FILE", at + path.size())) {
    text.replace(at, 4, path);
  }
  return text;
}

/// "read 3 bytes (Intel HEX, 0x0030-0x0032)" in place of the raw read line.
std::string DecodedRun(const std::string& count_and_what) {
  // A count of 0 gives a fixed phrase to look for, "read 0 bytes", which is 12 characters long.
  // FILE stays in the text for the test to replace later.
  std::string expected = ProgrammingRunOutput("FILE", 0);
  // If the wording of the raw read line changes, find gives npos and replace throws
  // std::out_of_range, so the mismatch cannot pass unnoticed.
  expected.replace(expected.find("read 0 bytes"), 12, "read " + count_and_what);
  return expected;
}

/// The memory after a pass that stored `bytes` at board address `at`, `fill` elsewhere.
std::vector<std::uint8_t> Memory(std::size_t at, const std::vector<std::uint8_t>& bytes, std::uint8_t fill = 0) {
  // The vector has the size of the whole board memory, 8192 bytes, so comparing it with the board
  // file also checks each byte outside the image.
  std::vector<std::uint8_t> memory(8192, fill);
  // Nothing checks the range here: `at` plus the number of bytes must not pass 8192. The highest
  // use in the table is 0x0FFC with 8 bytes, which ends at 0x1003.
  std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<std::ptrdiff_t>(at));
  return memory;
}

// One row of the table: the words typed, the file's content, and what the run must print, return
// and leave on the board.
struct SettingRun {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores only, as GoogleTest requires.
  const char* Label;
  std::vector<std::string> Args;  ///< FILE stands for the image's path
  std::vector<std::uint8_t> Content;
  // In the table, 0 goes with a full programming run, 1 with a setting refused after the banner
  // alone, and 2 with an image refused, where the console shows a halted run.
  int Code;
  std::string Out;  ///< FILE stands for the image's path
  std::string Err;
  // Because empty means unchanged, a row cannot ask for a board file of no bytes; each row that
  // exits with 0 gives the full 8192 bytes.
  std::vector<std::uint8_t> BoardAfter;  ///< empty: as it was before
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of SettingRun.
// Without it a failing row would be shown as a dump of the struct's raw bytes instead of its
// label.
void PrintTo(const SettingRun& c, std::ostream* os) { *os << c.Label; }

// GoogleTest builds a new fixture object for each row, so each one gets its own directory, and no
// row sees the board or the trace of another.
class CliImageSettings : public Cli, public ::testing::WithParamInterface<SettingRun> {};

TEST_P(CliImageSettings, AreTakenOrRefusedWithTheReasonOnBothStreams) {
  const SettingRun& c = GetParam();
  // The name has no extension, so it gives no hint of the format: that has to come from the
  // content or from -format=.
  const std::string path = dir.Path("image");
  WriteBytes(path, c.Content);
  // The board starts out as 0x77 throughout, a value that differs from the fills the table expects
  // (0, 0xAA and 0xFF). A refused run that cleared or filled the memory would thus show.
  WriteBytes(board, kBefore);
  std::vector<std::string> args;
  for (const std::string& arg : c.Args) {
    args.push_back(Replaced(arg, path));
  }
  const ChildResult r = RunChild(args, Sim());
  EXPECT_EQ(r.Code, c.Code);
  EXPECT_EQ(r.Out, Replaced(c.Out, path));
  EXPECT_EQ(r.Err, Replaced(c.Err, path));
  EXPECT_EQ(WholeFile<std::vector<std::uint8_t>>(board), c.BoardAfter.empty() ? kBefore : c.BoardAfter);
}

// Exactly as large as the board's memory, so the run without a base must leave the board equal to
// the file, with no fill. With -base=0xE000, which is 57344, the same 8192 bytes end long before
// the offset asked for.
const std::vector<std::uint8_t> kRom = RandomImage(8192, 65);
// Kept once because a refusal appears twice in a row: after "bad raw file, " on the console and
// after the path on standard error.
const std::string kRawPastItsBase =
    "a raw image of 8192 bytes ends before -base=0xE000: for a raw file -base is a file offset, not the address the "
    "image is built for; leave -base out to program it from its first byte";
// The first record sets the upper address half to 0, and the second puts 8 bytes at 0xFFFC, so
// they run on to 0x10003 rather than wrap to 0. With -base=0xF000 the first lands at board address
// 0xFFFC - 0xF000 = 0x0FFC and the last at 0x1003.
const std::string kLinearAcross64K = ":020000040000FA\n:08FFFC000102030405060708D9\n:00000001FF\n";
/// The reasons of the files that are no image, after what each file is: the
/// console's line names that once, in its "bad ... file".
const std::string kUtf16Reason =
    "whose records must be ASCII or UTF-8 text (it begins with a byte-order mark); save it as either, as assemblers "
    "and linkers write them";
const std::string kO65Reason = "not an image (link it first: ld65 makes a binary or a HEX file of it)";

// Encodes ASCII text as little-endian UTF-16: the byte-order mark FF FE, then each character's
// byte followed by a zero, so ":" becomes 3A 00. A character outside ASCII would come out wrong.
std::vector<std::uint8_t> Utf16(const std::string& text) {
  std::vector<std::uint8_t> file{0xFF, 0xFE};
  for (const char ch : text) {
    file.insert(file.end(), {static_cast<std::uint8_t>(ch), 0});
  }
  return file;
}

/// An 8080 image that begins with LDA 0x1030, whose first bytes read as ":0".
const std::vector<std::uint8_t> kLdaImage = {0x3A, 0x30, 0x10, 0xD3, 0x00, 0x76, 0x0A, 0xFF};
/// A binary whose first bytes are "S1", as an S-record's are, and binary after.
const std::vector<std::uint8_t> kS1Image = {'S', '1', 0x13, 0x00, 0xE0, 0x8D, 0x00, 0x02, 0x60};

// The rows at the top of the address space come in pairs. Four bytes at 0xFFFFFFFC end exactly at
// 0xFFFFFFFF, so there the base alone is at fault; data from 0xFFFFFFFE or 0xFFFFFFFF runs over,
// so the file is. The highest base is 0xFFFFFFFF - 0x1FFF = 0xFFFFE000, and 0xFFFFE001 is the
// first one refused. A row that is refused leaves its last field empty, which demands an untouched
// board.
INSTANTIATE_TEST_SUITE_P(
    Settings, CliImageSettings,
    ::testing::Values(
        SettingRun{"raw_image_past_its_base",
                   {"FILE", "-base=0xE000", "-nosound"},
                   kRom,
                   2,
                   HaltedRunOutput("FILE", "bad raw file, " + kRawPastItsBase),
                   "emuload: FILE: " + kRawPastItsBase + "\n",
                   {}},
        SettingRun{
            "raw_image_without_a_base", {"FILE", "-nosound"}, kRom, 0, ProgrammingRunOutput("FILE", 8192), "", kRom},
        SettingRun{"linear_address_across_64k",
                   {"FILE", "-base=0xF000", "-nosound"},
                   Bytes(kLinearAcross64K),
                   0,
                   DecodedRun("8 bytes (Intel HEX, 0xFFFC-0x10003)"),
                   "",
                   Memory(0x0FFC, {1, 2, 3, 4, 5, 6, 7, 8})},
        SettingRun{"data_past_32_bits",
                   {"FILE", "-base=0xFFFFE000", "-nosound"},
                   Bytes("S309FFFFFFFF01020304F0\nS70500000000FA\n"),
                   2,
                   HaltedRunOutput("FILE",
                                   "bad S-record file, line 1: data from 0xFFFFFFFF runs past 0xFFFFFFFF, the end of "
                                   "the 32-bit address space"),
                   "emuload: FILE:1: data from 0xFFFFFFFF runs past 0xFFFFFFFF, the end of the 32-bit address space\n",
                   {}},
        SettingRun{"base_past_32_bits_for_records",
                   {"FILE", "-base=0xFFFFFFFF", "-nosound"},
                   Bytes("S309FFFFFFFC01020304F3\nS70500000000FA\n"),
                   1,
                   kBannerLine,
                   "emuload: -base=0xFFFFFFFF is too high for a file of image addresses: its 8192 bytes would pass "
                   "0xFFFFFFFF; give at most -base=0xFFFFE000\n",
                   {}},
        SettingRun{"base_past_32_bits_for_elf",
                   {"FILE", "-nosound", "-base=0xFFFFE001"},
                   MakeElf(ElfLayout{false, false, elf::kExecutable, {SegmentLayout{0xFFFFFFFC, {1, 2, 3, 4}}}}),
                   1,
                   kBannerLine,
                   "emuload: -base=0xFFFFE001 is too high for a file of image addresses: its 8192 bytes would pass "
                   "0xFFFFFFFF; give at most -base=0xFFFFE000\n",
                   {}},
        SettingRun{"elf_segment_past_32_bits",
                   {"FILE", "-base=0xFFFFE000", "-nosound"},
                   MakeElf(ElfLayout{false, true, elf::kExecutable, {SegmentLayout{0xFFFFFFFE, {1, 2, 3, 4}}}}),
                   2,
                   HaltedRunOutput("FILE",
                                   "bad ELF file, the loadable segment at 0xFFFFFFFE runs past 0xFFFFFFFF, the end of "
                                   "the 32-bit address space"),
                   "emuload: FILE: the loadable segment at 0xFFFFFFFE runs past 0xFFFFFFFF, the end of the 32-bit "
                   "address space\n",
                   {}},
        SettingRun{"utf16_records",
                   {"FILE", "-nosound"},
                   Utf16(":0300300002337A1E\r\n:00000001FF\r\n"),
                   2,
                   HaltedRunOutput("FILE", "bad UTF-16 text file, " + kUtf16Reason),
                   "emuload: FILE: a UTF-16 text file, " + kUtf16Reason + "\n",
                   {}},
        SettingRun{"o65_object",
                   {"FILE", "-nosound"},
                   {0x01, 0x00, 'o',  '6',  '5',  0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                   2,
                   HaltedRunOutput("FILE", "bad o65 object file, " + kO65Reason),
                   "emuload: FILE: an o65 object file, " + kO65Reason + "\n",
                   {}},
        SettingRun{"fill_ff",
                   {"FILE", "-fill=0xFF", "-nosound"},
                   {1, 2, 3},
                   0,
                   ProgrammingRunOutput("FILE", 3),
                   "",
                   Memory(0, {1, 2, 3}, 0xFF)},
        SettingRun{"fill_decimal_for_records",
                   {"FILE", "-FILL=170", "-nosound"},
                   Bytes(":0300300002337A1E\n:00000001FF\n"),
                   0,
                   DecodedRun("3 bytes (Intel HEX, 0x0030-0x0032)"),
                   "",
                   Memory(0x30, {0x02, 0x33, 0x7A}, 0xAA)},
        SettingRun{"fill_not_a_byte",
                   {"FILE", "-fill=256", "-nosound"},
                   {1, 2, 3},
                   1,
                   kBannerLine,
                   "emuload: -fill=256: not a byte; give -fill=0xHEX or -fill=DECIMAL, from 0 to 255 (-fill=0xFF as an "
                   "erased EPROM holds)\n",
                   {}},
        SettingRun{"binary_that_begins_like_a_record",
                   {"FILE", "-nosound"},
                   kLdaImage,
                   2,
                   HaltedRunOutput("FILE",
                                   "bad Intel HEX file, line 1: a byte 0x10 in a record file; if it is a raw binary, "
                                   "-format=raw programs it as one"),
                   "emuload: FILE:1: a byte 0x10 in a record file; if it is a raw binary, -format=raw programs it as "
                   "one\n",
                   {}},
        SettingRun{"format_raw",
                   {"FILE", "-format=RAW", "-nosound"},
                   kLdaImage,
                   0,
                   ProgrammingRunOutput("FILE", 8),
                   "",
                   Memory(0, kLdaImage)},
        SettingRun{"binary_that_begins_like_an_s_record",
                   {"FILE", "-nosound"},
                   kS1Image,
                   2,
                   HaltedRunOutput("FILE",
                                   "bad S-record file, line 1: a byte 0x13 in a record file; if it is a raw binary, "
                                   "-format=raw programs it as one"),
                   "emuload: FILE:1: a byte 0x13 in a record file; if it is a raw binary, -format=raw programs it as "
                   "one\n",
                   {}},
        SettingRun{"format_raw_for_a_binary_that_begins_with_s1",
                   {"FILE", "-nosound", "-format=raw"},
                   kS1Image,
                   0,
                   ProgrammingRunOutput("FILE", 9),
                   "",
                   Memory(0, kS1Image)},
        SettingRun{
            "format_srec_for_a_hex_file",
            {"FILE", "-format=srec", "-nosound"},
            Bytes(":0300300002337A1E\n:00000001FF\n"),
            2,
            HaltedRunOutput("FILE", "bad S-record file, line 1: not an S-record (it must begin with S and a digit)"),
            "emuload: FILE:1: not an S-record (it must begin with S and a digit)\n",
            {}},
        // A file forced to ELF without the ELF mark is no ELF file, and is
        // told what it would be read as.
        SettingRun{"format_elf_for_a_raw_file",
                   {"FILE", "-format=elf", "-nosound"},
                   {0x31, 0xFF, 0x20, 0xCD},
                   2,
                   HaltedRunOutput("FILE",
                                   "bad ELF file, no ELF mark at its start; without -format=elf it is read "
                                   "as raw, as -info tells"),
                   "emuload: FILE: not an ELF file, no ELF mark at its start; without -format=elf it is read as raw, "
                   "as -info tells\n",
                   {}},
        SettingRun{"format_elf_for_a_hex_file",
                   {"FILE", "-format=ELF", "-nosound"},
                   Bytes(":0300300002337A1E\n:00000001FF\n"),
                   2,
                   HaltedRunOutput("FILE",
                                   "bad ELF file, no ELF mark at its start; without -format=elf it is read "
                                   "as Intel HEX, as -info tells"),
                   "emuload: FILE: not an ELF file, no ELF mark at its start; without -format=elf it is read as "
                   "Intel HEX, as -info tells\n",
                   {}},
        SettingRun{"format_unknown",
                   {"FILE", "-format=hex", "-nosound"},
                   {1, 2, 3},
                   1,
                   kBannerLine,
                   // The words, one of each format, from the table of formats.
                   "emuload: -format=hex: not a format; give " + app::FormatWords("-format=", ", ", " or ") + "\n",
                   {}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(Cli, InfoTakesTheFillAndTheFormat) {
  const std::string path = dir.Path("image");
  WriteBytes(path, kLdaImage);
  // The same bytes are asked about twice: here forced to raw, and below left to detection, which
  // takes the leading 0x3A for the colon of a HEX record.
  const ChildResult raw = RunChild({"-info", path, "-format=raw", "-fill=0xff"}, Sim());
  EXPECT_EQ(raw.Code, 0);
  EXPECT_EQ(raw.Err, "");
  // The sum covers the whole window with its fill, not just the file's 8 bytes. Those add up to
  // 716 and the other 8184 bytes of 0xFF to 2086920; the total, 2087636, leaves 0xDAD4 in its low
  // 16 bits.
  std::vector<std::uint8_t> memory = Memory(0, kLdaImage, 0xFF);
  unsigned sum = 0;
  for (const std::uint8_t byte : memory) {
    sum += byte;
  }
  // The mask keeps the sum to four hex digits, so the text and its terminating zero fit.
  char sum_text[8];
  std::snprintf(sum_text, sizeof sum_text, "%04X", sum & 0xFFFFU);
  // The expected start stops right after "crc32: ", since the test does not work out that value
  // itself; the sum is checked from the other end of the output.
  EXPECT_TRUE(raw.Out.starts_with("format: raw\r\nbase: 0x0000\r\nranges: 0x0000-0x0007\r\nbytes: 8\r\ncrc32: "))
      << raw.Out;
  EXPECT_TRUE(raw.Out.ends_with(std::string("\r\nsum16: ") + sum_text + "\r\n")) << raw.Out;
  const ChildResult detected = RunChild({"-info", path}, Sim());
  EXPECT_EQ(detected.Code, 2);
  EXPECT_EQ(detected.Out, "");
  EXPECT_EQ(
      detected.Err,
      "emuload: " + path + ":1: a byte 0x10 in a record file; if it is a raw binary, -format=raw programs it as one\n");
  // The fixture only names the board file and this test never writes it, so its presence would
  // mean that one of the two runs had made it.
  EXPECT_FALSE(std::filesystem::exists(board)) << "-info touches no board";
}

TEST_F(Cli, StandardInputIsAnImageAsAPipeOrAsDashAndWatchingItIsRefused) {
  const std::vector<std::uint8_t> image = RandomImage(3000, 66);
  for (const std::string name : {"-", "/dev/stdin"}) {
    SCOPED_TRACE(name);
    Child::Options options = Sim();
    options.StdinData = std::string(image.begin(), image.end());
    const ChildResult r = RunChild({name, "-nosound"}, options);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, ProgrammingRunOutput(name, 3000));
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(WholeFile<std::vector<std::uint8_t>>(board), Programmed(image));
  }
  // Each name of standard input, as the system gives it too.
  for (const std::string name : {"-", "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
    SCOPED_TRACE(name + " -watch");
    // The runs above left a board file and a trace. Both must go first, as the check at the end of
    // this loop wants the directory empty; the image itself goes in through standard input and is
    // never a file there.
    std::filesystem::remove(board);
    std::filesystem::remove(trace);
    Child::Options options = Sim();
    // The image is supplied although the run must refuse it, so the refusal cannot be put down to
    // an empty input.
    options.StdinData = std::string(image.begin(), image.end());
    const ChildResult watched = RunChild({name, "-watch", "-nosound"}, options);
    EXPECT_EQ(watched.Code, 1);
    EXPECT_EQ(watched.Out, kBannerLine);
    EXPECT_EQ(watched.Err, "emuload: -watch cannot watch standard input (" + name +
                               "): give the image file's name (a file named - is reached as ./-)\n");
    EXPECT_TRUE(dir.Entries().empty()) << "neither the board's memory nor the trace is touched";
  }
}

TEST_F(Cli, AWriterOfMoreThanTheImageNeedsSeesNoBrokenPipe) {
  Child::Options options = Sim();
  // With pipefail the line's status also reflects head, not just the program at the end of the
  // pipe. The window ends at byte 0x11FFF, so of the 3000000 bytes some 2.9 million are left over,
  // far more than a pipe holds: a reader that stopped there would end head by SIGPIPE, and the
  // status would be 141.
  const std::string line = "set -o pipefail; /usr/bin/head -c 3000000 /dev/zero | " + std::string(EMULOAD_BINARY) +
                           " - -nosound -base=0x10000 > /dev/null";
  // Run by bash by name, because pipefail is not offered by every sh.
  Child child({"-c", line}, options, "/bin/bash");
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 0) << "the writer ended well: " << r.Err;
  // The shell, head and the program share this stream, so the exact match also rules out a
  // complaint from head about a failed write.
  EXPECT_EQ(r.Err,
            "emuload: -: warning: a raw image of 3000000 bytes: only its bytes 0x10000-0x11FFF are programmed\n");
}

}  // namespace
}  // namespace emuload::testing
