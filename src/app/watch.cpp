#include "app/watch.h"

#include <ctime>
#include <functional>
#include <optional>
#include <variant>

#include "app/end_codes.h"
#include "app/image_file.h"
#include "app/main_flow.h"
#include "image/checksums.h"
#include "platform/local_time.h"

namespace emuload::app {
namespace {

/// Whether the watch goes on after a run that ended with `code`.
bool WatchGoesOn(int code) { return code == exit_codes::kCompleted || exit_codes::FailedOnTheImage(code); }

std::string TimeOfDay() {
  const std::tm local = platform::LocalTimeOf(std::time(nullptr));
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

/// One line of the watch's own on the console; a break during it is taken
/// up by the wait that follows.
void Say(platform::Services& services, const std::string& line) {
  try {
    services.WriteLine(line);
  } catch (const platform::ProgramEnd&) {
    // The "^C" is shown; the wait ends the watch.
  }
}

/// The line that begins each run after the first, built here and nowhere
/// else. `loaded` is the new image as the watch read it, the one the run
/// programs: its CRC-32 tells one build from another (none for a file that
/// the run will refuse, which says why); a rebuild that gives the bytes of
/// the last pass, `last_crc`, says so.
std::string ChangedLine(const std::string& image, const ImageOutcome& loaded, std::optional<std::uint32_t> last_crc) {
  std::string line = "file '" + image + "' changed at " + TimeOfDay();
  if (loaded) {
    line += ", crc32 " + image::Crc32Text(loaded->Crc32);
    if (loaded->Crc32 == last_crc) {
      line += ", the same bytes as the last pass";
    }
  }
  return line;
}

/// Whether the writer of a changed file is not done with it: it is empty,
/// or its decoder finds records without their end. The rest is the next change.
bool StillBeingWritten(const ImageOutcome& loaded) {
  return loaded ? loaded->Empty : loaded.Error().Why == image::RefusalKind::Unfinished;
}

/// One run of the program, with the banner or without it, of the image
/// that the watch read (null for none); gives its exit code.
using RunOnce = std::function<int(bool show_banner, const ImageOutcome* loaded)>;

/// The watch of `run` after its first run: a run of each change of its
/// image file, until Ctrl-C or a run whose end ends the watch. `last_crc`
/// is the CRC-32 of the 8 KB that the last completed pass stored.
int WatchImage(platform::Services& services, const ProgramRun& run, platform::FileWatch& watch, const RunOnce& run_once,
               const std::optional<std::uint32_t>& last_crc) {
  const std::string& image = run.Image.File;
  // Ctrl-C while waiting ends the watch normally: the board is in read mode
  // and everything is saved since the last run.
  const auto end_of_watch = [&services] {
    services.ClearBreak();
    Say(services, "end of watch");
    return exit_codes::kCompleted;
  };
  for (;;) {
    switch (watch.WaitForChange()) {
      case platform::WatchResult::Interrupted:
        if (services.BreakPending()) {
          return end_of_watch();
        }
        break;
      case platform::WatchResult::Gone:
        Say(services, "file '" + image + "' is gone, waiting for it to come back");
        break;
      case platform::WatchResult::Changed: {
        std::optional<ImageOutcome> loaded;
        try {
          loaded = LoadImageFile(services, image, run.Image.Loading());
        } catch (const platform::ProgramEnd&) {
          if (services.BreakPending()) {
            return end_of_watch();  // the "^C" is shown
          }
          throw;
        }
        if (StillBeingWritten(*loaded)) {
          break;
        }
        Say(services, ChangedLine(image, *loaded, last_crc));
        if (services.BreakPending()) {
          return end_of_watch();
        }
        const int code = run_once(false, &*loaded);
        if (!WatchGoesOn(code)) {
          return code;
        }
        break;
      }
    }
  }
}

}  // namespace

int RunAndWatch(platform::Services& services, const CommandLine& command_line, link::PortSource& ports,
                platform::FileWatch& watch, const ReleaseDevices& release, RunEvents& events) {
  // Only a programming run watches: it alone takes "-watch".
  const ProgramRun* program = std::get_if<ProgramRun>(&command_line.Asked);
  const bool watching = program != nullptr && program->Watch;
  std::optional<std::uint32_t> last_crc;
  // One run of the program, its devices released, its end told.
  const RunOnce run_once = [&](bool show_banner, const ImageOutcome* loaded) {
    RunState state(services, ports, events);
    const int code = release(RunProgram(services, command_line, state, show_banner, loaded));
    if (code == exit_codes::kCompleted) {
      last_crc = image::Crc32(state.Image.ImageBuffer);
    }
    events.RunEnded(code);
    return code;
  };
  // The watch starts before the first run, so that a change made while it
  // runs (a compiler that writes again at once) is not missed.
  Status started;
  if (watching) {
    started = watch.Start(program->Image.File);
  }
  const int code = run_once(true, nullptr);
  if (!watching || !WatchGoesOn(code)) {
    return code;
  }
  if (!started) {
    services.ReportError(started.Error().Reason);
    return exit_codes::kPortUnavailable;
  }
  services.ReportError("watching " + program->Image.File + " for changes; Ctrl-C ends the watch");
  return WatchImage(services, *program, watch, run_once, last_crc);
}

}  // namespace emuload::app
