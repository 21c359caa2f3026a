// Whole-program runs of image files as real writers make them, and of
// files that are surely wrong, on the simulated board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "cli_fixture.h"
#include "whole_file.h"
#include "expected_output.h"

namespace emuload::testing {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

/// "read 3 bytes (Intel HEX, 0x0030-0x0032)" in place of the raw read line.
std::string DecodedRunOutput(const std::string& name, unsigned count, const std::string& what) {
  std::string expected = ProgrammingRunOutput(name, count);
  expected.replace(expected.find(" bytes\r\n"), 8, " bytes (" + what + ")\r\n");
  return expected;
}

std::string HaltedRunOutput(const std::string& name, const std::string& reason) {
  return kBannerLine + "set prg. mode\r\nopen binary file '" + name + "'\r\n" + reason +
         "\r\nset read mode\r\nprogram halted\a\r\n";
}

/// A file, and what a run of it prints on each stream (FILE stands for its path).
struct FileRun {
  const char* Label;
  std::vector<std::uint8_t> Content;
  int Code;
  std::string Out;  ///< the line after the file-name line: "read ..." or the refusal
  std::string Err;
};

void PrintTo(const FileRun& c, std::ostream* os) { *os << c.Label; }

class CliImages : public Cli, public ::testing::WithParamInterface<FileRun> {};

std::string WithPath(std::string text, const std::string& path) {
  for (std::size_t at = text.find("FILE"); at != std::string::npos; at = text.find("FILE", at + path.size())) {
    text.replace(at, 4, path);
  }
  return text;
}

TEST_P(CliImages, AreProgrammedOrRefusedWithTheReasonOnBothStreams) {
  const FileRun& c = GetParam();
  const std::string path = dir.Path("image");
  WriteBytes(path, c.Content);
  WriteBytes(board, std::vector<std::uint8_t>(8192, 0x77));
  const ChildResult r = RunChild({path, "-nosound"}, Sim());
  EXPECT_EQ(r.Code, c.Code);
  EXPECT_EQ(r.Err, WithPath(c.Err, path));
  if (c.Code == 0) {
    const std::size_t space = c.Out.find(' ', 5);
    const unsigned count = static_cast<unsigned>(std::stoul(c.Out.substr(5, space - 5)));
    const std::size_t open = c.Out.find('(');
    EXPECT_EQ(r.Out, open == std::string::npos
                         ? ProgrammingRunOutput(path, count)
                         : DecodedRunOutput(path, count, c.Out.substr(open + 1, c.Out.size() - open - 2)));
    EXPECT_NE(WholeFile<std::vector<std::uint8_t>>(board), std::vector<std::uint8_t>(8192, 0x77));
  } else {
    EXPECT_EQ(r.Out, HaltedRunOutput(path, c.Out));
    EXPECT_EQ(WholeFile<std::vector<std::uint8_t>>(board), std::vector<std::uint8_t>(8192, 0x77)) << "nothing is stored";
  }
}

std::vector<std::uint8_t> CpmPadded(std::string text) {
  do {
    text.push_back('\x1A');
  } while (text.size() % 128 != 0);
  return Bytes(text);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, CliImages,
    ::testing::Values(
        FileRun{"byte_order_mark", Bytes("\xEF\xBB\xBF:0300300002337A1E\r\n:00000001FF\r\n"), 0,
                "read 3 bytes (Intel HEX, 0x0030-0x0032)", ""},
        FileRun{"blank_first_line", Bytes("\r\n:0300300002337A1E\r\n:00000001FF\r\n"), 0,
                "read 3 bytes (Intel HEX, 0x0030-0x0032)", ""},
        FileRun{"cr_only", Bytes("S1060000010203F3\rS9030000FC\r"), 0, "read 3 bytes (S-record, 0x0000-0x0002)", ""},
        FileRun{"final_ctrl_z", Bytes(":0300300002337A1E\r\n:00000001FF\r\n\x1A"), 0,
                "read 3 bytes (Intel HEX, 0x0030-0x0032)", ""},
        FileRun{"cpm_padding", CpmPadded(":0300300002337A1E\r\n:00000001FF\r\n"), 0,
                "read 3 bytes (Intel HEX, 0x0030-0x0032)", ""},
        FileRun{"typo_in_line_1", Bytes(":0300300002337A1G\r\n:00000001FF\r\n"), 2,
                "bad Intel HEX file, line 1: 'G' is not a hex digit", "emuload: FILE:1: 'G' is not a hex digit\n"},
        FileRun{"nul", Bytes(std::string(":0300300002337A1E\n\0:00000001FF\n", 31)), 2,
                "bad Intel HEX file, line 2: a NUL byte (0x00) in a record file",
                "emuload: FILE:2: a NUL byte (0x00) in a record file\n"},
        FileRun{"comment_first", Bytes("; monitor v2\n:0300300002337A1E\n:00000001FF\n"), 2,
                "bad Intel HEX file, line 1: not an Intel HEX record (it must begin with ':')",
                "emuload: FILE:1: not an Intel HEX record (it must begin with ':')\n"},
        FileRun{"no_data", Bytes(":00000001FF\n"), 2, "bad Intel HEX file, it holds no data",
                "emuload: FILE: it holds no data\n"},
        FileRun{"rom_high_in_the_map", Bytes(":02FFFE0000E021\n:00000001FF\n"), 2,
                "bad Intel HEX file, line 1: data at address 0xFFFE, outside 0x0000-0x1FFF; -base=0xE000 loads it",
                "emuload: FILE:1: data at address 0xFFFE, outside 0x0000-0x1FFF; -base=0xE000 loads it\n"},
        FileRun{"raw_of_9000_bytes", std::vector<std::uint8_t>(9000, 0x42), 0, "read 8192 bytes",
                "emuload: FILE: warning: a raw image of 9000 bytes: only its first 8192 are programmed "
                "(-base=OFFSET programs the 8192 from that file offset on)\n"},
        FileRun{"gzip",
                {0x1F, 0x8B, 0x08, 0x00, 0x00},
                0,
                "read 5 bytes",
                "emuload: FILE: warning: a gzip-compressed file, programmed as its raw bytes (decompress it first)\n"}),
    [](const auto& info) { return std::string(info.param.Label); });

}  // namespace
}  // namespace emuload::testing
