#include "app/usage.h"

#include "app/command_line.h"
#include "base/version.h"

namespace emuload::app {

std::string UsageText(const PortUsage& ports) {
  return R"(usage: emuload IMAGE [-slow] [-nosound] [-watch] [-base=ADDR] [-fill=BYTE]
               [-format=FORMAT] [-port=PORT]
       emuload -reset [-slow] [-nosound] [-port=PORT]
       emuload -test [-port=PORT]
       emuload -info IMAGE [-base=ADDR] [-fill=BYTE] [-format=FORMAT]
       emuload -ports | --help | --version

Loads an 8 KB image into the emulator board on the parallel port, resets
the board, or walks a test bit across its lines.

  IMAGE          program the board with IMAGE: raw bytes, Intel HEX,
                 S-records or an ELF executable; - is standard input (a
                 file named - or like one of these words is reached as
                 ./NAME)
  -reset         programming mode and back: resets the target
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
  -format=FORMAT read IMAGE as )" +
         FormatWords("", ", ", " or ") + R"(, whatever its first
                 bytes look like
  -port=PORT     the port, winning over EMULOAD_PORT (-port= alone:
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

std::string VersionText() {
  return std::string("emuload ") + kVersion + "\nMIT license: free to use, change and share, with no warranty.\n";
}

}  // namespace emuload::app
