#include "app/usage.h"

#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "base/version.h"
#include "text/joined_list.h"
#include "text/wrapped.h"

namespace emuload::app {
namespace {

/// Where the descriptions of the options begin.
constexpr std::size_t kDescriptionColumn = 17;

/// One option's description, begun by `lead` and wrapped under itself.
std::string Described(std::string_view lead, std::string_view description) {
  return text::Wrapped(lead, description, kDescriptionColumn, kUsageWidth);
}

}  // namespace

std::string FormatFiles(std::span<const image::FormatEntry> formats) {
  std::vector<std::string_view> files;
  for (const image::FormatEntry* entry : image::WordFormats(formats)) {
    files.push_back(entry->Files);
  }
  return text::JoinedList(files, ", ", " or ");
}

std::string UsageText(const PortUsage& ports, std::span<const image::FormatEntry> formats) {
  return R"(usage: emuload IMAGE [-slow] [-nosound] [-watch] [-base=ADDR] [-fill=BYTE]
               [-format=FORMAT] [-port=PORT]
       emuload -reset [-slow] [-nosound] [-port=PORT]
       emuload -test [-port=PORT]
       emuload -info IMAGE [-base=ADDR] [-fill=BYTE] [-format=FORMAT]
       emuload -ports | --help | --version

Loads an 8 KB image into the emulator board on the parallel port, resets
the board, or walks a test bit across its lines.

)" +
         Described("  IMAGE          ", "program the board with IMAGE: " + FormatFiles(formats) +
                                            "; - is standard input (a file named - or like one of these "
                                            "words is reached as ./NAME)") +
         R"(  -reset         programming mode and back: resets the target
  -test          line test: one key for each of the 24 steps
  -info IMAGE    the image's format, base, ranges, byte count and
                 checksums (CRC-32, 16-bit sum); no port is touched
  -ports         the ports of this machine, each with its -port= value
  --help, -h, -help, -?, /?
                 this text
  --version, -version
                 the version and the license

  -slow          1 ms on every strobe: about 57 s for a pass
  -nosound       no beep at the end
  -watch         program again whenever IMAGE changes, until Ctrl-C
  -base=ADDR     the image address at board address 0 (0xHEX or decimal):
                 -base=0xE000 for a HEX file of a ROM at 0xE000-0xFFFF;
                 for a raw file a file offset (an 8 KB raw ROM takes none)
  -fill=BYTE     the byte where the image gives none (0xHEX or decimal,
                 0 unless told; -fill=0xFF as an erased EPROM holds)
)" +
         Described("  -format=FORMAT ",
                   "read IMAGE as " + FormatWords("", ", ", " or ", formats) + ", whatever its first bytes look like") +
         R"(  -port=PORT     the port, winning over EMULOAD_PORT (-port= alone:
                 )" +
         ports.Default +
         R"()

Words are matched in any letter case; --base=, --port=, --fill= and
--format= are -base=, -port=, -fill= and -format=. The other words take two
dashes too (--reset, --slow). A word that is no option is named on standard
error and passed over, but a misspelt -base, -port, -fill or -format (-base
0xE000, -port, -fill:FF) is refused, and so is any other -NAME=VALUE.
PORT, as -port= or EMULOAD_PORT:
)" + ports.Lines +
         R"(EMULOAD_TRACE=FILE writes every port write to FILE as a VCD waveform.

Exit codes: 0 done, 1 port or setting unusable, 2 image unusable,
255 break (Ctrl-C); other codes are runtime errors.
)";
}

std::string WithFormatWords(std::string script, std::span<const image::FormatEntry> formats) {
  constexpr std::string_view kFormatWords = "@FORMAT_WORDS@";
  const std::string words = FormatWords("", " ", " ", formats);
  for (std::size_t at = script.find(kFormatWords); at != std::string::npos; at = script.find(kFormatWords, at)) {
    script.replace(at, kFormatWords.size(), words);
    at += words.size();
  }
  return script;
}

std::string VersionText() {
  return std::string("emuload ") + kVersion + "\nMIT license: free to use, change and share, with no warranty.\n";
}

}  // namespace emuload::app
