#include "app/main_flow.h"

#include <optional>

#include "app/banner.h"
#include "app/end_codes.h"
#include "app/program_image.h"
#include "app/questions.h"
#include "app/run_line_test.h"
#include "app/run_problem.h"

namespace emuload::app {
namespace {

/// The completion beep: pitches and lengths, normal and slow.
constexpr std::uint16_t kHighToneHz = 800;
constexpr std::uint16_t kLowToneHz = 400;
constexpr std::uint16_t kHighToneMs = 100;
constexpr std::uint16_t kHighToneSlowMs = 200;
constexpr std::uint16_t kLowToneMs = 150;
constexpr std::uint16_t kLowToneSlowMs = 300;
/// The settling wait that starts the closing sequence.
constexpr std::uint16_t kFinishWaitMs = 10;

/// `OpenLink`. A port that cannot be opened ends the run with code 1, the
/// reason and its advice, except that a break while waiting for the port (a
/// claim or a lock that another run holds) ends it as a break.
void OpenLinkOrEnd(platform::Services& services, link::Link& link) {
  const Status opened = link.OpenLink();
  if (opened) {
    return;
  }
  services.EndIfBreak();
  services.ReportError(opened.Error().Reason);
  if (!opened.Error().Advice.empty()) {
    services.ReportError(opened.Error().Advice);
  }
  services.ExitProgram(exit_codes::kPortUnavailable);
}

/// Sets `SlowMode` and `SoundOn` from the options of `command_line`; each
/// option moves its flag one way only.
void ReadOptions(const CommandLine& command_line, RunFlags& flags) {
  flags.SlowMode = flags.SlowMode || command_line.Slow;
  flags.SoundOn = flags.SoundOn && !command_line.NoSound;
}

void DoneBeep(platform::Services& services, const RunFlags& flags) {
  if (!flags.SoundOn) {
    return;
  }
  services.ToneOn(kHighToneHz);
  services.WaitMs(flags.SlowMode ? kHighToneSlowMs : kHighToneMs);
  services.ToneOn(kLowToneHz);
  services.WaitMs(flags.SlowMode ? kLowToneSlowMs : kLowToneMs);
  services.ToneOff();
}

void FinishRun(platform::Services& services, RunState& state) {
  state.Link.Wait(kFinishWaitMs);
  state.Flags.Verbose = false;
  // The line comes when the switch has reached the board, while the last
  // writes go out; a break pending now is taken at it, before them.
  state.Link.ToggleMode(link::Link::ModeLine::WhenReached);
  if (services.BreakPending()) {
    state.Link.Sync();
    services.EndIfBreak();
  }
  state.Link.SetData(0);
  state.Link.SetAddress(0);
  state.Link.Sync();
  services.WriteLine("All done");
}

void MainFlow(platform::Services& services, const CommandLine& command_line, RunState& state, bool show_banner,
              const ImageOutcome* image) {
  if (show_banner) {
    ShowBanner(services, state.BannerTable, state.BannerText);
  }
  if (command_line.Kind == RunKind::Missing) {
    services.WriteLine("Requared command line parameter\a");
    services.ExitProgram(exit_codes::kCompleted);
  }
  state.Flags.Verbose = command_line.Kind == RunKind::LineTest;
  state.Flags.ResetRequested = command_line.Kind == RunKind::Reset;

  // The words are told once, after the first banner; a setting that cannot
  // be used ends the run before the board is touched.
  if (show_banner && !TellWords(services, command_line)) {
    services.ExitProgram(exit_codes::kPortUnavailable);
  }
  if (const std::optional<int> refused = RefuseUnusableRun(services, command_line)) {
    services.ExitProgram(static_cast<std::uint8_t>(*refused));
  }
  OpenLinkOrEnd(services, state.Link);
  // The image is read whole before the board is switched, so that a slow or
  // stalled source never holds the target in reset; what the read came to
  // is told where the run reaches it.
  std::optional<ImageOutcome> read;
  if (command_line.Kind == RunKind::Program && image == nullptr) {
    read = LoadImageFile(services, command_line.ImageFile, ImageSettings(command_line));
    image = &*read;
  }
  if (image != nullptr && !*image && image->Error().Why == image::RefusalKind::BadSetting) {
    services.ReportError(image->Error().Reason);
    services.ExitProgram(exit_codes::kPortUnavailable);
  }
  state.Link.ToggleMode();

  if (state.Flags.Verbose) {
    RunLineTest(services, state.Link, state.Events);
  } else {
    ReadOptions(command_line, state.Flags);
    if (state.Flags.ResetRequested) {
      services.WriteLine("reseting emulator & MCS");
    } else {
      ProgramImage(services, state.Link, state.Image, command_line.ImageFile, *image, state.Events);
    }
    DoneBeep(services, state.Flags);
  }
  FinishRun(services, state);
  services.ExitProgram(exit_codes::kCompleted);
}

}  // namespace

image::LoadSettings ImageSettings(const CommandLine& command_line) {
  return image::LoadSettings{command_line.Base, command_line.FillByte, command_line.ForcedFormat};
}

int RunProgram(platform::Services& services, const CommandLine& command_line, RunState& state, bool show_banner,
               const ImageOutcome* image) {
  try {
    MainFlow(services, command_line, state, show_banner, image);
  } catch (const platform::ProgramEnd& end) {
    if (!end.Message.empty()) {
      services.ReportError(end.Message);
    }
    return end.Code;
  }
  return exit_codes::kCompleted;
}

}  // namespace emuload::app
