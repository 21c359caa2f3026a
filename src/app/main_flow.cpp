#include "app/main_flow.h"

#include "app/banner.h"
#include "app/line_test.h"
#include "app/program_codes.h"
#include "app/program_image.h"
#include "text/text_utils.h"

namespace emuload::app {
namespace {

constexpr std::string_view kTestWord = "-test";
constexpr std::string_view kResetWord = "-reset";
constexpr std::string_view kSlowWord = "-slow";
constexpr std::string_view kNoSoundWord = "-nosound";
constexpr std::string_view kWatchWord = "-watch";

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
void OpenTheLink(platform::Services& services, link::Link& link) {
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

}  // namespace

void ReadOptions(const platform::Arguments& arguments, RunFlags& flags) {
  for (unsigned index = 2; index <= arguments.ArgCount(); ++index) {
    const text::ShortString word = text::LowerStr(arguments.ArgText(index));
    if (word == kSlowWord) {
      flags.SlowMode = true;
    } else if (word == kNoSoundWord) {
      flags.SoundOn = false;
    } else if (word == kWatchWord) {
      flags.WatchMode = true;
    }
  }
}

namespace {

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

void FinishRun(platform::Services& services, ProgramState& state) {
  state.Link.Wait(kFinishWaitMs);
  state.Flags.Verbose = false;
  state.Link.ToggleMode();
  state.Link.SetData(0);
  state.Link.SetAddress(0);
  state.Link.Sync();
  services.WriteLine("All done");
}

void MainFlow(platform::Services& services, const platform::Arguments& arguments, ProgramState& state,
              bool show_banner) {
  if (show_banner) {
    ShowBanner(services, state.BannerTable, state.BannerText);
  }
  if (arguments.ArgCount() == 0) {
    services.WriteLine("Requared command line parameter\a");
    services.ExitProgram(exit_codes::kCompleted);
  }
  const text::ShortString first = text::LowerStr(arguments.ArgText(1));
  state.Flags.Verbose = first == kTestWord;
  state.Flags.ResetRequested = first == kResetWord;

  OpenTheLink(services, state.Link);
  state.Link.ToggleMode();

  if (state.Flags.Verbose) {
    RunLineTest(services, state.Link);
  } else {
    ReadOptions(arguments, state.Flags);
    if (state.Flags.ResetRequested) {
      services.WriteLine("reseting emulator & MCS");
    } else {
      ProgramImage(services, state.Link, state.Image, arguments.ArgWhole(1));
    }
    DoneBeep(services, state.Flags);
  }
  FinishRun(services, state);
  services.ExitProgram(exit_codes::kCompleted);
}

}  // namespace

std::optional<std::string> ImageFileOf(const platform::Arguments& arguments) {
  if (arguments.ArgCount() == 0) {
    return std::nullopt;
  }
  const text::ShortString first = text::LowerStr(arguments.ArgText(1));
  if (first == kTestWord || first == kResetWord) {
    return std::nullopt;
  }
  return arguments.ArgWhole(1);
}

int RunProgram(platform::Services& services, const platform::Arguments& arguments, ProgramState& state,
               bool show_banner) {
  try {
    MainFlow(services, arguments, state, show_banner);
  } catch (const platform::ProgramEnd& end) {
    if (!end.Message.empty()) {
      services.ReportError(end.Message);
    }
    return end.Code;
  }
  return exit_codes::kCompleted;
}

}  // namespace emuload::app
