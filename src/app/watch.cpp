#include "app/watch.h"

#include <ctime>
#include <optional>

#include "app/end_codes.h"
#include "app/image_file.h"
#include "app/main_flow.h"
#include "image/checksums.h"

namespace emuload::app {
namespace {

/// Whether the watch goes on after a run that ended with `code`.
bool WatchGoesOn(int code) { return code == exit_codes::kCompleted || exit_codes::FailedOnTheImage(code); }

std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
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

}  // namespace

int RunAndWatch(platform::Services& services, const CommandLine& command_line, link::PortSource& ports,
                platform::FileWatch& watch, const ReleaseDevices& release, RunEvents& events) {
  // Only a programming run watches; the line test and the reset run pass
  // over "-watch", and they have no image file.
  const std::string& image = command_line.ImageFile;
  const bool watching = command_line.Kind == RunKind::Program && command_line.Watch;
  // The CRC-32 of the 8 KB that the last completed pass stored.
  std::optional<std::uint32_t> last_crc;
  // One run of the program, its devices released, its end told.
  const auto run_once = [&](bool show_banner, const ImageOutcome* loaded) {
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
    started = watch.Start(image);
  }
  int code = run_once(true, nullptr);
  if (!watching || !WatchGoesOn(code)) {
    return code;
  }
  if (!started) {
    services.ReportError(started.Error().Reason);
    return exit_codes::kPortUnavailable;
  }
  services.ReportError("watching " + image + " for changes; Ctrl-C ends the watch");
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
          loaded = LoadImageFile(services, image, ImageSettings(command_line));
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
        code = run_once(false, &*loaded);
        if (!WatchGoesOn(code)) {
          return code;
        }
        break;
      }
    }
  }
}

}  // namespace emuload::app
