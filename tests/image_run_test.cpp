// The programming pass and -info over the image loader, in-process on fake
// devices: what they print on each stream, and what goes into the board.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/command_line.h"
#include "app/info_run.h"
#include "app/program_image.h"
#include "app/questions.h"
#include "app/run_state.h"
#include "expected_output.h"
#include "fakes.h"
#include "platform/arguments.h"
#include "reference_crc32.h"
#include "system_twins.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> Fixture(const std::string& name) {
  std::ifstream in(std::string(EMULOAD_ELF_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kRom = ":04E00000A9018D00E5\n:02FFFE0000E021\n:00000001FF\n";

/// One programming pass on the simulated board, after the link opening, as
/// the main flow makes it; the console from the file-name line on.
struct Pass {
  explicit Pass(const std::vector<std::uint8_t>& file) { Platform.Files.Contents = file; }
  int Go(const std::string& name, std::uint32_t base) {
    app::RunState state(Platform.Services, Source);
    state.Flags.Verbose = false;  // as for any first argument but -test
    try {
      if (!state.Link.OpenLink()) {
        return -1;
      }
      const app::ImageOutcome loaded = app::LoadImageFile(Platform.Services, name, {base});
      state.Link.ToggleMode();
      Platform.Console.Out.clear();
      app::ProgramImage(Platform.Services, state.Link, state.Image, name, loaded, app::NoEvents());
    } catch (const platform::ProgramEnd& end) {
      return end.Code;
    }
    return 0;
  }
  FakePlatform Platform;
  BoardSource Source;
};

std::string PassOutput(const std::string& name, const std::string& read_line) {
  return "open binary file '" + name + "'\r\n" + read_line + "\r\n8K programming" + kThirtyThreeDots +
         "done\r\nWarning: program is not verify\r\n";
}

std::string HaltOutput(const std::string& name, const std::string& reason) {
  return "open binary file '" + name + "'\r\n" + reason + "\r\nset read mode\r\nprogram halted\a\r\n";
}

/// A file, a base, and what the pass prints.
struct PassCase {
  const char* Label;
  std::string Name;
  std::vector<std::uint8_t> File;
  std::uint32_t Base;
  int Code;
  std::string Out;
  std::vector<std::string> Err;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.Label; }

class Passes : public ::testing::TestWithParam<PassCase> {};

TEST_P(Passes, PrintTheSameConsoleAndReportOnStandardError) {
  const PassCase& c = GetParam();
  Pass pass(c.File);
  EXPECT_EQ(pass.Go(c.Name, c.Base), c.Code);
  EXPECT_EQ(pass.Platform.Console.Out, c.Out);
  EXPECT_EQ(pass.Platform.Console.Err, c.Err);
  if (c.Code != 0) {
    for (const std::uint8_t byte : pass.Source.Board.memory()) {
      ASSERT_EQ(byte, 0xFF) << "nothing stored";
    }
  }
}

std::vector<std::uint8_t> Sized(std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0x5A);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Image, Passes,
    ::testing::Values(
        PassCase{"rom_with_its_base",
                 "rom.hex",
                 Bytes(kRom),
                 0xE000,
                 0,
                 PassOutput("rom.hex", "read 6 bytes (Intel HEX, 0xE000-0xFFFF)"),
                 {}},
        PassCase{"rom_without_a_base",
                 "rom.hex",
                 Bytes(kRom),
                 0,
                 2,
                 HaltOutput("rom.hex",
                            "bad Intel HEX file, line 1: data at address 0xE000, outside 0x0000-0x1FFF; -base=0xE000 "
                            "loads it"),
                 {"rom.hex:1: data at address 0xE000, outside 0x0000-0x1FFF; -base=0xE000 loads it"}},
        PassCase{"a_typo_on_line_2",
                 "typo.s19",
                 Bytes("S1060000010203F3\nS1060003010203F9\nS9030000FC\n"),
                 0,
                 2,
                 HaltOutput("typo.s19", "bad S-record file, line 2: wrong checksum 0xF9, the record needs 0xF0"),
                 {"typo.s19:2: wrong checksum 0xF9, the record needs 0xF0"}},
        PassCase{"no_end_record",
                 "cut.hex",
                 Bytes(":0100000011EE\n"),
                 0,
                 2,
                 HaltOutput("cut.hex", "bad Intel HEX file, no end-of-file record (:00000001FF)"),
                 {"cut.hex: no end-of-file record (:00000001FF)"}},
        PassCase{"no_data",
                 "empty.hex",
                 Bytes(":00000001FF\n"),
                 0,
                 2,
                 HaltOutput("empty.hex", "bad Intel HEX file, it holds no data"),
                 {"empty.hex: it holds no data"}},
        PassCase{"byte_order_mark_and_ctrl_z",
                 "dos.hex",
                 Bytes("\xEF\xBB\xBF:0300300002337A1E\r\n:00000001FF\r\n\x1A"),
                 0,
                 0,
                 PassOutput("dos.hex", "read 3 bytes (Intel HEX, 0x0030-0x0032)"),
                 {}},
        PassCase{"raw_longer_than_the_board",
                 "long.bin",
                 Sized(9000),
                 0,
                 0,
                 PassOutput("long.bin", "read 8192 bytes"),
                 {"long.bin: warning: a raw image of 9000 bytes: only its first 8192 are programmed "
                  "(-base=OFFSET programs the 8192 from that file offset on)"}},
        PassCase{
            "raw_top_of_a_27256", "27256.bin", Sized(32768), 0x6000, 0, PassOutput("27256.bin", "read 8192 bytes"), {}},
        PassCase{"gzip",
                 "rom.bin.gz",
                 {0x1F, 0x8B, 0x08, 0x00},
                 0,
                 0,
                 PassOutput("rom.bin.gz", "read 4 bytes"),
                 {"rom.bin.gz: warning: a gzip-compressed file, programmed as its raw bytes (decompress it "
                  "first)"}},
        PassCase{"elf_with_its_base",
                 "rom.elf",
                 Fixture("rom-i386.elf"),
                 0xE000,
                 0,
                 PassOutput("rom.elf", "read 23 bytes (ELF, 0xE000-0xFFFF)"),
                 {}},
        PassCase{"elf_without_a_base",
                 "rom.elf",
                 Fixture("rom-i386.elf"),
                 0,
                 2,
                 HaltOutput("rom.elf",
                            "bad ELF file, the loadable segment at 0xE000-0xE00C, outside 0x0000-0x1FFF; "
                            "-base=0xE000 loads it"),
                 {"rom.elf: the loadable segment at 0xE000-0xE00C, outside 0x0000-0x1FFF; -base=0xE000 "
                  "loads it"}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(Passes, StoreTheImageAddressesFromTheBaseOn) {
  Pass hex(Bytes(kRom));
  ASSERT_EQ(hex.Go("rom.hex", 0xE000), 0);
  const auto& memory = hex.Source.Board.memory();
  EXPECT_EQ(std::vector<std::uint8_t>(memory.begin(), memory.begin() + 5),
            (std::vector<std::uint8_t>{0xA9, 0x01, 0x8D, 0x00, 0x00}));
  EXPECT_EQ(memory[0x1FFE], 0x00);
  EXPECT_EQ(memory[0x1FFF], 0xE0);

  std::vector<std::uint8_t> prom(32768);
  for (std::size_t i = 0; i < prom.size(); ++i) {
    prom[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
  }
  Pass raw(prom);
  ASSERT_EQ(raw.Go("27256.bin", 0x6000), 0);
  for (std::size_t k = 0; k < 8192; ++k) {
    ASSERT_EQ(raw.Source.Board.memory()[k], prom[0x6000 + k]) << k;
  }
}

/// A run of -info on fake devices.
struct Info {
  explicit Info(const std::vector<std::uint8_t>& file) { Platform.Files.Contents = file; }
  FakePlatform Platform;
};

TEST(InfoRun, PrintsWhatTheImageHoldsAndTheChecksumsOfTheBoardAsProgrammed) {
  struct Case {
    const char* Label;
    std::vector<std::uint8_t> File;
    std::uint32_t Base;
    std::string Out;
  };
  // The checksums are Python's zlib.crc32 and sum of the 8 KB that the pass stores.
  for (const Case& c : {
           Case{"hex", Bytes(kRom), 0xE000,
                "format: Intel HEX\r\nbase: 0xE000\r\nranges: 0xE000-0xE003 0xFFFE-0xFFFF\r\nbytes: 6\r\n"
                "crc32: 5F5A1C00\r\nsum16: 0217\r\n"},
           Case{"elf", Fixture("rom-x86-64.elf"), 0xE000,
                "format: ELF\r\nbase: 0xE000\r\nranges: 0xE000-0xE010 0xFFFA-0xFFFF\r\n"
                "start: 0xE000 (board address 0x0000, inside the window 0xE000-0xFFFF)\r\nbytes: 23\r\n"
                "crc32: D1CE6BDB\r\nsum16: 07B7\r\n"},
           Case{"empty raw",
                {},
                0,
                "format: raw\r\nbase: 0x0000\r\nranges: none\r\nbytes: 0\r\ncrc32: D8F49994\r\nsum16: 0000\r\n"},
       }) {
    Info info(c.File);
    EXPECT_EQ(app::RunInfo(info.Platform.Services, "rom", {c.Base}), 0) << c.Label;
    EXPECT_EQ(info.Platform.Console.Out, c.Out) << c.Label;
    EXPECT_TRUE(info.Platform.Console.Err.empty()) << c.Label;
    EXPECT_EQ(info.Platform.Files.Opened, std::vector<std::string>{"rom"});
  }
}

/// The start address that a record or an ELF header gives is shown, with
/// whether the board's window holds it; a file that gives none shows none.
TEST(InfoRun, ShowsTheStartAddressThatTheFileGivesAndWhetherTheWindowHoldsIt) {
  struct Case {
    const char* Label;
    std::string File;
    std::uint32_t Base;
    std::string Start;  ///< the start line; empty for none
  };
  const std::string data_hex = ":03E0000002337A6E\n";
  const std::string data_s = "S106E00001020313\n";
  const std::string end_hex = ":00000001FF\n";
  const std::vector<Case> cases = {
      {"Intel HEX linear start (05)", data_hex + ":040000050000E00413\n" + end_hex, 0xE000,
       "start: 0xE004 (board address 0x0004, inside the window 0xE000-0xFFFF)"},
      {"Intel HEX segment start (03), CS:IP 0E00:0010", data_hex + ":040000030E000010DB\n" + end_hex, 0xE000,
       "start: 0xE010 (board address 0x0010, inside the window 0xE000-0xFFFF)"},
      {"Intel HEX segment start (03), CS:IP F000:0100", data_hex + ":04000003F000010008\n" + end_hex, 0xE000,
       "start: 0xF0100 (outside the window 0xE000-0xFFFF: the board does not hold it)"},
      {"Intel HEX without a start", data_hex + end_hex, 0xE000, ""},
      {"S9, 16 bits", data_s + "S903E0001C\n", 0xE000,
       "start: 0xE000 (board address 0x0000, inside the window 0xE000-0xFFFF)"},
      {"S8, 24 bits", data_s + "S804010000FA\n", 0xE000,
       "start: 0x10000 (outside the window 0xE000-0xFFFF: the board does not hold it)"},
      {"S7, 32 bits", data_s + "S705FFFFFFFC01\n", 0xE000,
       "start: 0xFFFFFFFC (outside the window 0xE000-0xFFFF: the board does not hold it)"},
      {"raw", "ABC", 0, ""},
  };
  for (const Case& c : cases) {
    Info info(Bytes(c.File));
    const int code = app::RunInfo(info.Platform.Services, "rom", {c.Base});
    const std::string& out = info.Platform.Console.Out;
    ASSERT_EQ(code, 0) << c.Label << ": " << (info.Platform.Console.Err.empty() ? "" : info.Platform.Console.Err[0]);
    if (c.Start.empty()) {
      EXPECT_EQ(out.find("start:"), std::string::npos) << c.Label << ": " << out;
    } else {
      EXPECT_NE(out.find("\r\n" + c.Start + "\r\nbytes: 3\r\n"), std::string::npos) << c.Label << ": " << out;
    }
  }
}

TEST(InfoRun, GivesTheReasonOnStandardErrorAndExitCodeTwo) {
  Info bad(Bytes(kRom));
  EXPECT_EQ(app::RunInfo(bad.Platform.Services, "rom.hex", {0}), 2);
  EXPECT_EQ(bad.Platform.Console.Out, "");
  EXPECT_EQ(bad.Platform.Console.Err, (std::vector<std::string>{"rom.hex:1: data at address 0xE000, outside "
                                                                "0x0000-0x1FFF; -base=0xE000 loads it"}));

  Info missing({});
  missing.Platform.Files.OpenError = ENOENT;
  EXPECT_EQ(app::RunInfo(missing.Platform.Services, "gone.hex", {0}), 2);
  EXPECT_EQ(missing.Platform.Console.Out, "");
  EXPECT_EQ(missing.Platform.Console.Err,
            (std::vector<std::string>{"gone.hex: can't open file: No such file or directory"}));

  Info longer(Sized(9000));
  EXPECT_EQ(app::RunInfo(longer.Platform.Services, "long.bin", {0}), 0);
  EXPECT_TRUE(longer.Platform.Console.Out.starts_with("format: raw\r\nbase: 0x0000\r\nranges: 0x0000-0x1FFF\r\n"))
      << longer.Platform.Console.Out;
  ASSERT_EQ(longer.Platform.Console.Err.size(), 1U);
  EXPECT_TRUE(longer.Platform.Console.Err[0].starts_with("long.bin: warning: a raw image of 9000 bytes"));
}

TEST(InfoRun, AsAQuestionTellsItsWordsThenItsOwnProblemOnceAndOpensNoFile) {
  Info info(Bytes(kRom));
  const app::CommandLine line =
      app::ReadCommandLine(platform::Arguments({"-info", "rom.hex", "-nosound", "-fill=256", "-base=zz"}));
  EXPECT_EQ(app::AnswerQuestion(info.Platform.Services, line, {}), std::optional<int>(1));
  EXPECT_EQ(info.Platform.Console.Out, "");
  ASSERT_EQ(info.Platform.Console.Err.size(), 2U) << "the word passed over, then the first problem alone";
  EXPECT_EQ(info.Platform.Console.Err[0], "word '-nosound' passed over: -info does not take it");
  EXPECT_TRUE(info.Platform.Console.Err[1].starts_with("-base=zz: not an address")) << info.Platform.Console.Err[1];
  EXPECT_TRUE(info.Platform.Files.Opened.empty());

  // Its settings reach the image as a programming run's do.
  Info based(Bytes(kRom));
  EXPECT_EQ(app::AnswerQuestion(based.Platform.Services,
                                app::ReadCommandLine(platform::Arguments({"-info", "rom.hex", "-base=0xE000"})), {}),
            std::optional<int>(0));
  EXPECT_TRUE(based.Platform.Console.Out.starts_with("format: Intel HEX\r\nbase: 0xE000\r\n"))
      << based.Platform.Console.Out;
}

TEST(InfoRun, AFailedReadEndsAsInAnyRun) {
  Info info(Bytes(kRom));
  info.Platform.Files.ReadError = EIO;
  try {
    (void)app::RunInfo(info.Platform.Services, "rom.hex", {0});
    ADD_FAILURE() << "the read failed";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.Code, 5);
  }
  EXPECT_EQ(info.Platform.Console.Out, "Runtime error 005 at 0001:0120.\r\n");
}

TEST(ImageFile, AHundredMegabyteRawFileWithItsBaseAtEightyMegabytesLoadsItsWindow) {
  TempDir dir;
  const std::string path = dir.Path("big.bin");
  constexpr std::uint64_t kSize = std::uint64_t{100} << 20;
  constexpr std::uint32_t kBase = 80U << 20;
  std::vector<std::uint8_t> window(8192);
  for (std::size_t at = 0; at < window.size(); ++at) {
    window[at] = static_cast<std::uint8_t>(at * 13 + 1);
  }
  {
    std::ofstream out(path, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(kBase));
    out.write(reinterpret_cast<const char*>(window.data()), static_cast<std::streamsize>(window.size()));
  }
  std::filesystem::resize_file(path, kSize);  // sparse: no blocks for the zeros
  SystemTwins::BlockFiles files;
  const app::ImageOutcome loaded = app::LoadImageFile(files, path, {kBase});
  ASSERT_TRUE(loaded) << image::RefusalText(loaded.Error());
  EXPECT_EQ(loaded->Bytes, 8192U);
  EXPECT_TRUE(std::equal(window.begin(), window.end(), loaded->Memory.begin()));
  EXPECT_EQ(loaded->Ranges, (std::vector<image::AddressRange>{{kBase, kBase + 8191}}));
  EXPECT_EQ(loaded->Crc32, ReferenceCrc32(window));
}

TEST(ImageFile, TheDialogPatternsNameEveryFormatsFiles) {
  const std::string patterns = app::ImageFilePatterns();
  for (const std::string_view name :
       {"*.bin", "*.hex", "*.ihx", "*.s19", "*.s28", "*.s37", "*.mot", "*.srec", "*.rom", "*.elf"}) {
    EXPECT_NE(patterns.find(std::string(name) + " "), std::string::npos) << name << " in " << patterns;
  }
}

TEST(ImageFile, TellsAFileThatCannotBeOpenedOrReadByItsKind) {
  FakeFiles files;
  files.OpenError = ENOENT;
  const app::ImageOutcome missing = app::LoadImageFile(files, "gone.bin", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Error().Why, image::RefusalKind::CannotOpen);
  EXPECT_EQ(missing.Error().ErrorNumber, ENOENT);
  files.OpenError = 0;
  files.Contents = {1, 2, 3};
  files.ReadError = EIO;
  const app::ImageOutcome unread = app::LoadImageFile(files, "bad.bin", {});
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.Error().Why, image::RefusalKind::ReadFailed);
  EXPECT_EQ(unread.Error().ErrorNumber, EIO);
  files.ReadError = 0;
  const app::ImageOutcome read = app::LoadImageFile(files, "good.bin", {0, 0xFF});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Memory[2], 3);
  EXPECT_EQ(read->Memory[3], 0xFF) << "the fill where the file gives nothing";
  EXPECT_EQ(read->Fill, 0xFF);
}

/// The machine's files, counting the bytes that reads give.
class CountingFiles final : public platform::BlockFiles {
 public:
  Status Open(const std::string& name) override { return files_.Open(name); }
  Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer) override {
    Result<std::size_t> got = files_.ReadSome(buffer);
    BytesRead += got ? *got : 0;
    return got;
  }
  bool Skip(std::uint64_t count) override { return files_.Skip(count); }
  std::optional<std::uint64_t> Size() override { return files_.Size(); }
  std::uint64_t BytesRead = 0;

 private:
  SystemTwins::BlockFiles files_;
};

TEST(ImageFile, ARawFileIsSeekedToItsBaseWhateverItsSize) {
  TempDir dir;
  const std::string path = dir.Path("six.bin");
  std::ofstream(path).close();
  std::filesystem::resize_file(path, std::uint64_t{6} << 30);  // sparse: no blocks for the zeros
  CountingFiles files;
  const app::ImageOutcome loaded = app::LoadImageFile(files, path, {0xFFFFE000});
  ASSERT_TRUE(loaded) << image::RefusalText(loaded.Error());
  EXPECT_EQ(loaded->Bytes, 8192U);
  EXPECT_LE(files.BytesRead, 2U * 8192) << "the first 8 KB that tell the format, and the window";
  CountingFiles forced;
  ASSERT_TRUE(app::LoadImageFile(forced, path, {0xFFFFE000, 0, image::Format::Raw}));
  EXPECT_LE(forced.BytesRead, 8192U) << "the window alone";
}

}  // namespace
}  // namespace emuload::testing
