#include "app/emuload.h"

#include "app/banner_table.h"
#include "text/text_utils.h"

namespace emuload::app {
namespace {

constexpr std::string_view kTestWord = "-test";
constexpr std::string_view kResetWord = "-reset";
constexpr std::string_view kSlowWord = "-slow";
constexpr std::string_view kNoSoundWord = "-nosound";

/// The completion beep: pitches and lengths, normal and slow.
constexpr std::uint16_t kHighToneHz = 800;
constexpr std::uint16_t kLowToneHz = 400;
constexpr std::uint16_t kHighToneMs = 100;
constexpr std::uint16_t kHighToneSlowMs = 200;
constexpr std::uint16_t kLowToneMs = 150;
constexpr std::uint16_t kLowToneSlowMs = 300;
/// The settling wait that starts the closing sequence.
constexpr std::uint16_t kFinishWaitMs = 10;

}  // namespace

Emuload::Emuload(platform::Services& services, link::PortSource& ports)
    : services_(services), link_(services, flags_, ports), banner_table_(ScrambledBanner) {}

int Emuload::Run() {
  try {
    MainFlow();
  } catch (const platform::ProgramEnd& end) {
    return end.code;
  } catch (const link::PortOpenFailure& failure) {
    services_.ReportError("cannot open parallel port " + failure.device() + ": " + failure.what());
    services_.ReportError("EMULOAD_PORT=sim selects the simulated board instead of a real port");
    return platform::exit_codes::kPortUnavailable;
  } catch (const link::PortWriteFailure& failure) {
    services_.ReportError(failure.what());
    return platform::exit_codes::kPortUnavailable;
  }
  return platform::exit_codes::kCompleted;
}

void Emuload::MainFlow() {
  ShowBanner();
  if (services_.ArgCount() == 0) {
    services_.WriteLine("Requared command line parameter\a");
    services_.ExitProgram(platform::exit_codes::kCompleted);
  }
  const text::ShortString first = text::LowerStr(services_.ArgText(1));
  flags_.Verbose = first == kTestWord;
  flags_.ResetRequested = first == kResetWord;

  OpenTheLink();
  link_.ToggleMode();

  if (flags_.Verbose) {
    RunLineTest();
  } else {
    ReadOptions();
    if (flags_.ResetRequested) {
      services_.WriteLine("reseting emulator & MCS");
    } else {
      ProgramImage(services_.ArgWhole(1));
    }
    DoneBeep();
  }
  FinishRun();
  services_.ExitProgram(platform::exit_codes::kCompleted);
}

void Emuload::OpenTheLink() {
  try {
    link_.OpenLink();
  } catch (const link::PortOpenFailure&) {
    // A break while waiting for the port to come free (a claim or a lock
    // that another run holds) ends the run as a break, not as a failure.
    services_.EndIfBreak();
    throw;
  }
}

void Emuload::ReadOptions() {
  for (unsigned index = 2; index <= services_.ArgCount(); ++index) {
    const text::ShortString word = text::LowerStr(services_.ArgText(index));
    if (word == kSlowWord) {
      flags_.SlowMode = true;
    } else if (word == kNoSoundWord) {
      flags_.SoundOn = false;
    }
  }
}

void Emuload::DoneBeep() {
  if (!flags_.SoundOn) {
    return;
  }
  services_.ToneOn(kHighToneHz);
  services_.WaitMs(flags_.SlowMode ? kHighToneSlowMs : kHighToneMs);
  services_.ToneOn(kLowToneHz);
  services_.WaitMs(flags_.SlowMode ? kLowToneSlowMs : kLowToneMs);
  services_.ToneOff();
}

void Emuload::FinishRun() {
  services_.WaitMs(kFinishWaitMs);
  flags_.Verbose = false;
  link_.ToggleMode();
  link_.SetData(0);
  link_.SetAddress(0);
  services_.WriteLine("All done");
}

}  // namespace emuload::app
