#include "app/main_flow.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "app/banner.h"
#include "app/break_at_marks.h"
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
/// reason and its advice, and `hint` where there is one, except that a break
/// while waiting for the port (a claim or a lock that another run holds)
/// ends it as a break.
void OpenLinkOrEnd(platform::Services& services, link::Link& link, std::string_view hint = {}) {
  const Status opened = link.OpenLink();
  if (opened) {
    return;
  }
  services.EndIfBreak();
  services.ReportError(opened.Error().Reason);
  if (!opened.Error().Advice.empty()) {
    services.ReportError(opened.Error().Advice);
  }
  if (!hint.empty()) {
    services.ReportError(hint);
  }
  services.ExitProgram(exit_codes::kPortUnavailable);
}

/// Sets `SlowMode` and `SoundOn` from the options of `run` (a reset run or
/// a programming run); each option moves its flag one way only.
template <typename PassRun>
void ReadOptions(const PassRun& run, RunFlags& flags) {
  flags.SlowMode = flags.SlowMode || run.Slow;
  flags.SoundOn = flags.SoundOn && !run.NoSound;
}

/// Sets the flags that the kind of `run` gives: the line test's link prints
/// what it latches, which it reads through `Verbose` from the opening on.
void SetKindFlags(const Run& run, RunFlags& flags) {
  flags.Verbose = std::holds_alternative<LineTestRun>(run);
  flags.ResetRequested = std::holds_alternative<ResetRun>(run);
}

void DoneBeep(platform::Services& services, link::Link& link, const RunFlags& flags) {
  if (!flags.SoundOn) {
    return;
  }
  // The tones say the work is done: they wait until it has reached the board.
  link.Sync();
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
  TakeBreakAtMarks(services, state.Link);
  state.Link.SetData(0);
  state.Link.SetAddress(0);
  state.Link.Sync();
  services.WriteLine("All done");
}

/// Carries out the run of each kind on the board, from the opening of the
/// link to the end of the closing sequence; the missing first argument
/// ends at its message. `image` is the one a watch read, or null.
class BoardRuns {
 public:
  BoardRuns(platform::Services& services, RunState& state, const ImageOutcome* image, std::string_view meant,
            std::string_view hint)
      : services_(services), state_(state), image_(image), meant_(meant), hint_(hint) {}

  void operator()(const MissingRun& /*run*/) const {
    services_.WriteLine("Requared command line parameter\a");
    services_.ExitProgram(exit_codes::kCompleted);
  }

  void operator()(const LineTestRun& /*run*/) const {
    OpenLinkOrEnd(services_, state_.Link);
    state_.Link.ToggleMode();
    RunLineTest(services_, state_.Link, state_.Events);
    FinishRun(services_, state_);
  }

  void operator()(const ResetRun& run) const {
    OpenLinkOrEnd(services_, state_.Link);
    state_.Link.ToggleMode();
    ReadOptions(run, state_.Flags);
    services_.WriteLine("reseting emulator & MCS");
    DoneBeep(services_, state_.Link, state_.Flags);
    FinishRun(services_, state_);
  }

  void operator()(const ProgramRun& run) const {
    OpenLinkOrEnd(services_, state_.Link, hint_);
    // The image is read whole before the board is switched, so that a slow
    // or stalled source never holds the target in reset; what the read came
    // to is told where the run reaches it.
    std::optional<ImageOutcome> read;
    const ImageOutcome* image = image_;
    if (image == nullptr) {
      read = LoadImageFile(services_, run.Image.File, run.Image.Loading());
      image = &*read;
    }
    if (!*image && image->Error().Why == image::RefusalKind::BadSetting) {
      services_.ReportError(image->Error().Reason);
      services_.ExitProgram(exit_codes::kPortUnavailable);
    }
    // A first word near one of the run words that names no file was
    // likely meant for that word: the reason says so.
    if (!*image && image->Error().Why == image::RefusalKind::CannotOpen && image->Error().ErrorNumber == ENOENT &&
        !meant_.empty()) {
      image::Refusal refusal = image->Error();
      refusal.Reason += "; did you mean ";
      refusal.Reason += meant_;
      refusal.Reason += '?';
      read = ImageOutcome(std::move(refusal));
      image = &*read;
    }
    // The switch goes on into the pass; its line comes when it has reached
    // the board, before the file's.
    state_.Link.ToggleMode(link::Link::ModeLine::WhenReached);
    ReadOptions(run, state_.Flags);
    ProgramImage(services_, state_.Link, state_.Image, run.Image.File, *image, state_.Events);
    DoneBeep(services_, state_.Link, state_.Flags);
    FinishRun(services_, state_);
  }

  /// "--help", "--version", "-ports" and "-info" ask nothing of the board:
  /// their front end answers them before it builds a run
  /// (`AnswerQuestion`, the port list), so one that reaches the flow
  /// touches nothing.
  template <typename Question>
  void operator()(const Question& /*question*/) const {
    services_.ReportError("--help, --version, -ports and -info are answered before a run, not by one");
    services_.ExitProgram(exit_codes::kPortUnavailable);
  }

 private:
  platform::Services& services_;
  RunState& state_;
  const ImageOutcome* image_;
  std::string_view meant_;
  std::string_view hint_;
};

void MainFlow(platform::Services& services, const CommandLine& command_line, RunState& state, bool show_banner,
              const ImageOutcome* image) {
  if (show_banner) {
    ShowBanner(services, state.BannerTable, state.BannerText);
  }
  SetKindFlags(command_line.Asked, state.Flags);
  // The words are told once, after the first banner; a setting that cannot
  // be used ends the run before the board is touched.
  if (show_banner && !TellWords(services, command_line)) {
    services.ExitProgram(exit_codes::kPortUnavailable);
  }
  if (const std::optional<int> refused = RefuseUnusableRun(services, command_line.Asked)) {
    services.ExitProgram(static_cast<std::uint8_t>(*refused));
  }
  std::visit(BoardRuns(services, state, image, command_line.FirstWordMeant, command_line.FirstWordHint),
             command_line.Asked);
  services.ExitProgram(exit_codes::kCompleted);
}

}  // namespace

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
