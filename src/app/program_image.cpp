#include "app/program_image.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "app/break_at_marks.h"
#include "app/break_report.h"
#include "app/end_codes.h"
#include "image/hex_text.h"
#include "image/loader.h"
#include "platform/scheduling_notice.h"

namespace emuload::app {
namespace {
/// The wait between the programming line and the first store.
constexpr std::uint16_t kSettleMs = 10;
/// A progress dot follows every address divisible by this (33 in a pass).
constexpr unsigned kDotEvery = 255;

static_assert(image::kImageBytes == link::kMemorySize, "the loader fills the board's whole memory");

/// Returns the board to read mode and ends the run as for a file that
/// cannot be opened, after `reason` and, on standard error, `detail`
/// (nothing for an empty one).
[[noreturn]] void Halt(platform::Services& services, link::Link& link, RunEvents& events, std::string_view reason,
                       std::string_view detail) {
  services.WriteLine(reason);
  if (!detail.empty()) {
    services.ReportError(detail);
  }
  link.ToggleMode();
  services.WriteLine("program halted\a");
  events.Halted(reason);
  services.ExitProgram(exit_codes::kCannotOpenImage);
}

/// "0x0000-0x0087": the image addresses from the lowest to the highest that a decoded file fills.
std::string AddressSpan(const image::LoadedImage& loaded) {
  return image::AddressText(loaded.Ranges.front().First) + "-" + image::AddressText(loaded.Ranges.back().Last);
}

/// Ends the run for a file that could not be opened, read or used.
[[noreturn]] void RefuseImage(platform::Services& services, link::Link& link, const std::string& file_name,
                              const image::Refusal& refusal, RunEvents& events) {
  switch (refusal.Why) {
    case image::RefusalKind::CannotOpen:
      // The console keeps its line; standard error says why.
      Halt(services, link, events, "can't open file", file_name + ": " + refusal.Reason);
    case image::RefusalKind::ReadFailed:
      // A read that failed returns the board to read mode, as every
      // other end before the pass does, and then ends with its report.
      link.ToggleMode();
      services.FatalError(static_cast<unsigned>(refusal.ErrorNumber), fault_sites::kImageRead);
    case image::RefusalKind::Unusable:
    case image::RefusalKind::Unfinished:
    case image::RefusalKind::BadSetting:  // the main flow ends on it before the board is switched
      break;
  }
  // The console line says it all; standard error repeats it as compilers
  // put theirs, for editors and build logs, unless it shows there too.
  Halt(services, link, events, image::ConsoleRefusal(refusal),
       services.ErrorsShowOnTheConsole() ? std::string() : RefusalLine(file_name, refusal));
}

/// What the read of a usable image gave: "read COUNT bytes", and for a decoded
/// file what it was.
std::string ReadLine(std::uint16_t count, const image::LoadedImage& loaded) {
  std::string line = "read " + std::to_string(count) + " bytes";
  if (loaded.HasAddresses) {
    line += " (";
    line += image::FormatName(loaded.Kind);
    line += ", ";
    line += AddressSpan(loaded);
    line += ')';
  }
  return line;
}

std::string OpeningLine(const std::string& file_name) { return "open binary file '" + file_name + "'"; }

/// The image byte at `address`; an address out of range ends through `FatalError`.
std::uint8_t ImageByte(platform::Services& services, const ImageState& image, unsigned address) {
  if (address >= image.ImageBuffer.size()) {
    services.FatalError(fatal_numbers::kRangeCheck, fault_sites::kImageIndex);
  }
  return image.ImageBuffer[address];
}

}  // namespace

void ProgramImage(platform::Services& services, link::Link& link, ImageState& image, const std::string& file_name,
                  const ImageOutcome& loaded, RunEvents& events) {
  image.ImageBuffer.fill(0);
  if (!loaded) {
    // The switch's line comes before the file's.
    link.Sync();
    services.WriteLine(OpeningLine(file_name));
    RefuseImage(services, link, file_name, loaded.Error(), events);
  }
  std::copy(loaded->Memory.begin(), loaded->Memory.end(), image.ImageBuffer.begin());
  image.ReadCount = static_cast<std::uint16_t>(loaded->Bytes);
  // The settling wait and the stores' holds are one timed pass, begun
  // before the programming line so that a notice about it comes first.
  const platform::TimedPass timed = link.TimeSlowPass();
  const bool may_stretch = link.SlowPassMayStretch();
  // The lines before the pass come once the switch has reached the board,
  // while the first stores go out (on a port that answers at once, now).
  // They are marks: a break is taken here, before any store goes out, or
  // at the first dot.
  link.SyncThen([&services, &file_name, &loaded, &events, &image, may_stretch] {
    services.WriteMarkLine(OpeningLine(file_name));
    ReportWarnings(services, file_name, *loaded);
    services.WriteMarkLine(ReadLine(image.ReadCount, *loaded));
    if (may_stretch) {
      services.ReportErrorOnce(platform::SchedulingRefusedNotice());
    }
    services.WriteMark("8K programming");
    events.PassStarted(image.ReadCount);
  });
  // The lowest address that the stores have reached, as a break's report
  // tells it.
  std::optional<unsigned> lowest;
  try {
    TakeBreakAtMarks(services, link);
    link.Wait(kSettleMs);
    unsigned dots = 0;

    for (unsigned address = image.ImageBuffer.size(); address-- > 0;) {
      link.SetData(ImageByte(services, image, address));
      link.SetAddress(static_cast<std::uint16_t>(address));
      link.WriteCycle();
      if (address % kDotEvery == 0) {
        // Each dot stands for stores that have reached the board: it is shown
        // when the port says so, while the next stores go out.
        const unsigned dot = ++dots;
        link.SyncThen([&services, &events, dot, address] {
          services.WriteMark(".");
          events.DotStored(dot, kDotsPerPass, address);
        });
        // A break is taken at the dot where it is seen, before the stores
        // after it go out: the board then holds the image from the top down
        // to this dot, and every dot up to it is shown.
        lowest = address;
        TakeBreakAtMarks(services, link);
      }
    }
  } catch (const platform::ProgramEnd& end) {
    if (end.Code == platform::kBreakExitCode && end.Message.empty()) {
      throw platform::ProgramEnd{end.Code, PassBreakReport(lowest, link.AtEnd())};
    }
    throw;
  }
  // The end of the pass is told with its last dot, while the closing
  // writes go out; whatever ends the run next waits for it.
  link.SyncThen([&services] {
    services.WriteMarkLine("done");
    services.WriteMarkLine("Warning: program is not verify");
  });
}

}  // namespace emuload::app
