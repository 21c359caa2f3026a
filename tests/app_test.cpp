#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>

#include "app/banner_table.h"
#include "app/break_report.h"
#include "app/main_flow.h"
#include "app/run_state.h"
#include "app/watch.h"
#include "board/sim_board.h"
#include "expected_output.h"
#include "fakes.h"
#include "image/checksums.h"
#include "image/loader.h"
#include "platform/scheduling_notice.h"
#include "port/ftdi_port.h"
#include "port/gpio_port.h"
#include "reference_crc32.h"

namespace emuload::testing {
namespace {

using platform::KeyResult;

/// One whole run in-process over fake devices, with `Source` giving the
/// port: a `RecordingPort` on the fake clock, or a `BoardSource` whose
/// simulated board holds what the run stored.
template <typename Source>
struct InProcessRun {
  explicit InProcessRun(std::vector<std::string> args) : Platform(std::move(args)), Port(MakeSource(Platform.Clock)) {}
  int Go() {
    app::RunState state(Platform.Services, Port);
    return app::RunProgram(Platform.Services, app::ReadCommandLine(Platform.Args), state);
  }
  FakePlatform Platform;
  Source Port;

 private:
  /// Made in place: a board source holds a port that refers to its board.
  static Source MakeSource(FakeClock& clock) {
    if constexpr (std::is_constructible_v<Source, FakeClock*>) {
      return Source(&clock);
    } else {
      return Source();
    }
  }
};

/// A run whose port writes are recorded.
using PortRun = InProcessRun<RecordingPort>;
/// A run on the simulated board.
using BoardRun = InProcessRun<BoardSource>;

const std::vector<PortWrite> kOpening = {Control(0x05), Data(0x60), Control(0x0D), Control(0x05), Control(0x04)};
const std::vector<PortWrite> kClosing = {Control(0x05), Data(0x00),    Control(0x07), Control(0x05), Data(0x00),
                                         Control(0x01), Control(0x05), Data(0x60),    Control(0x0D), Control(0x05)};

std::vector<PortWrite> Concat(std::vector<PortWrite> a, const std::vector<PortWrite>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MainFlow, NoArgumentPrintsTheBannerAndTheMessageAndNeverTouchesThePort) {
  PortRun run({});
  EXPECT_EQ(run.Go(), 0);
  EXPECT_EQ(run.Platform.Console.Out, kBannerLine + "Requared command line parameter\a\r\n");
  EXPECT_EQ(run.Port.Opens, 0);
  EXPECT_TRUE(run.Port.Writes.empty());
  EXPECT_TRUE(run.Platform.Speaker.Events.empty());
}

struct ResetCase {
  std::vector<std::string> Args;
  std::vector<std::uint16_t> Waits;
  std::vector<std::uint16_t> Tones;  // pitches in order, 0 for off
};

void PrintTo(const ResetCase& c, std::ostream* os) {
  for (const auto& a : c.Args) {
    *os << a << ' ';
  }
}

class ResetRun : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetRun, PrintsWritesWaitsAndBeepsExactly) {
  const ResetCase& c = GetParam();
  PortRun run(c.Args);
  EXPECT_EQ(run.Go(), 0);
  EXPECT_EQ(run.Platform.Console.Out, kResetRunOutput);
  EXPECT_EQ(run.Port.Writes, Concat(kOpening, kClosing));
  EXPECT_EQ(run.Platform.Clock.Waits, c.Waits);
  std::vector<std::uint16_t> tones;
  for (const ToneEvent& e : run.Platform.Speaker.Events) {
    tones.push_back(e.Hz);
  }
  EXPECT_EQ(tones, c.Tones);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, ResetRun,
    ::testing::Values(ResetCase{{"-reset"}, {100, 150, 10}, {800, 400, 0}},
                      ResetCase{{"-RESET"}, {100, 150, 10}, {800, 400, 0}}, ResetCase{{"-Reset", "-nosound"}, {10}, {}},
                      ResetCase{{"-reset", "-slow"}, {200, 300, 10, 1, 1, 1, 1}, {800, 400, 0}},
                      ResetCase{{"-reset", "-SLOW", "-NoSound"}, {10, 1, 1, 1, 1}, {}},
                      ResetCase{{"-reset", "-nosound", "extra", "-test", "-nosound", "-fast"}, {10}, {}},
                      ResetCase{{"-reset", "-slo", "-slowly", "-nosoun"}, {100, 150, 10}, {800, 400, 0}}));

TEST(MainFlow, SlowBeepHoldsEachToneForItsWholeLength) {
  PortRun run({"-reset", "-slow"});
  run.Go();
  const auto& events = run.Platform.Speaker.Events;
  ASSERT_EQ(events.size(), 3U);
  EXPECT_EQ(events[1].AtNs - events[0].AtNs, 200'000'000U);
  EXPECT_EQ(events[2].AtNs - events[1].AtNs, 300'000'000U);
}

TEST(MainFlow, OnlyTheExactWordsSelectARun) {
  for (const std::string word : {"-tests", "-t", "-slow", "-nosound", "-reset2", "reset"}) {
    PortRun run({word});
    run.Platform.Files.OpenError = ENOENT;
    EXPECT_EQ(run.Go(), 2) << word;
    ASSERT_EQ(run.Platform.Files.Opened.size(), 1U) << word;
    EXPECT_EQ(run.Platform.Files.Opened[0], word);
  }
}

class ProgrammingRun : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ProgrammingRun, StoresTheFileAtItsAddressesAndZerosPastItsEnd) {
  const std::size_t size = GetParam();
  BoardRun run({"Image.BIN", "-nosound"});
  for (std::size_t i = 0; i < size; ++i) {
    run.Platform.Files.Contents.push_back(static_cast<std::uint8_t>(i * 13 + 7));
  }
  EXPECT_EQ(run.Go(), 0);
  const unsigned count = static_cast<unsigned>(std::min<std::size_t>(size, 8192));
  EXPECT_EQ(run.Platform.Console.Out, ProgrammingRunOutput("Image.BIN", count));
  EXPECT_EQ(run.Platform.Files.Opened, std::vector<std::string>{"Image.BIN"}) << "opened as typed";
  const auto& memory = run.Port.Board.memory();
  for (std::size_t a = 0; a < memory.size(); ++a) {
    ASSERT_EQ(memory[a], a < size ? static_cast<std::uint8_t>(a * 13 + 7) : 0) << "address " << a;
  }
  EXPECT_EQ(run.Port.Board.violations().Total(), 0U);
  EXPECT_FALSE(run.Port.Board.programming_mode());
  EXPECT_EQ(run.Port.Board.data_latch(), 0);
  EXPECT_EQ(run.Port.Board.address_latch(), 0);
  EXPECT_EQ(run.Port.Board.state_latch(), 0x60);
}

INSTANTIATE_TEST_SUITE_P(FileSizes, ProgrammingRun, ::testing::Values(0U, 1U, 3000U, 8192U, 9000U));

TEST(ProgrammingPass, StoresEachAddressOnceFromTheTopDownWithDotsAfterMultiplesOf255) {
  PortRun run({"x.bin", "-nosound"});
  run.Platform.Files.Contents.assign(8192, 0x3C);
  std::vector<unsigned> stores;      // address of each write cycle, in order
  std::vector<std::size_t> dots_at;  // number of stores done when each dot showed
  unsigned latched_low = 0;
  run.Port.OnWrite = [&](const PortWrite& w) {
    if (w.Reg != link::PortRegister::Control || run.Port.Writes.size() < 2) {
      return;
    }
    const std::uint8_t lines = run.Port.Writes.end()[-2].Value;  // the data write before this pulse
    if (w.Value == 0x00) {
      latched_low = lines;  // address strobe
    }
    // State strobe with bit 7 high and bit 6 low: step 2 of a write cycle.
    if (w.Value == 0x0C && (lines & 0xC0) == 0x80) {
      stores.push_back(((lines & 0x1FU) << 8) | latched_low);
    }
  };
  run.Platform.Console.OnWrite = [&](const std::string& out) {
    if (out.back() == '.') {
      dots_at.push_back(stores.size());
    }
  };
  EXPECT_EQ(run.Go(), 0);
  ASSERT_EQ(stores.size(), 8192U);
  for (unsigned i = 0; i < stores.size(); ++i) {
    ASSERT_EQ(stores[i], 8191 - i);
  }
  ASSERT_EQ(dots_at.size(), 33U);
  EXPECT_EQ(dots_at.front(), 32U) << "the first dot after the store to 8160";
  EXPECT_EQ(dots_at.back(), 8192U) << "the last dot right after the store to 0";
  for (std::size_t i = 1; i < dots_at.size(); ++i) {
    EXPECT_EQ(dots_at[i] - dots_at[i - 1], 255U);
  }
  EXPECT_EQ(run.Port.Writes.size(), kOpening.size() + std::size_t{8192} * 21 + kClosing.size());
  EXPECT_EQ(run.Platform.Clock.Waits, (std::vector<std::uint16_t>{10, 10}));
}

TEST(ProgrammingPass, SlowModeWaitsSevenMillisecondsPerByte) {
  PortRun run({"x.bin", "-slow", "-nosound"});
  EXPECT_EQ(run.Go(), 0);
  const auto& waits = run.Platform.Clock.Waits;
  EXPECT_EQ(std::count(waits.begin(), waits.end(), 1), 8192 * 7 + 4);
  EXPECT_EQ(run.Platform.Clock.Now, (8192ULL * 7 + 4 + 10 + 10) * 1'000'000ULL);
}

TEST(ProgrammingPass, TheSettlingWaitAndEveryHoldOfASlowPassAreOneTimedPass) {
  PortRun run({"x.bin", "-slow", "-nosound"});
  EXPECT_EQ(run.Go(), 0);
  // The settling wait and 7 holds per byte; after them the closing's wait,
  // mode switch and three pulses, each outside the pass.
  const std::vector<bool>& in_pass = run.Platform.Clock.WaitsInTimedPass;
  const std::size_t pass = 1 + std::size_t{8192} * 7;
  ASSERT_EQ(in_pass.size(), pass + 5);
  EXPECT_EQ(std::count(in_pass.begin(), in_pass.end(), true), pass);
  EXPECT_TRUE(std::all_of(in_pass.begin(), in_pass.begin() + pass, [](bool in) { return in; }));
  EXPECT_EQ(run.Platform.Clock.TimedPassDepth, 0) << "the pass has ended";
}

struct StretchNoticeCase {
  const char* Name;
  std::vector<std::string> Args;
  bool RealTimeRefused;
  bool Said;
};

class StretchNotice : public ::testing::TestWithParam<StretchNoticeCase> {};

TEST_P(StretchNotice, IsOneLineOnStandardErrorBeforeASlowPassWithoutRealTime) {
  PortRun run(GetParam().Args);
  run.Platform.Clock.RealTimeRefused = GetParam().RealTimeRefused;
  // How many lines standard error held when the programming line came.
  std::size_t said_before_pass = 0;
  run.Platform.Console.OnWrite = [&](const std::string& out) {
    if (out.ends_with("8K programming")) {
      said_before_pass = run.Platform.Console.Err.size();
    }
  };
  EXPECT_EQ(run.Go(), 0);
  const std::vector<std::string>& err = run.Platform.Console.Err;
  if (!GetParam().Said) {
    EXPECT_TRUE(err.empty()) << err.front();
    return;
  }
  ASSERT_EQ(err.size(), 1U);
  EXPECT_EQ(said_before_pass, 1U) << "said before the pass starts";
  EXPECT_EQ(err[0], platform::SchedulingRefusedNotice());
  EXPECT_NE(err[0].find("slow pass may stretch on a busy machine"), std::string::npos) << err[0];
  EXPECT_EQ(run.Platform.Console.Out.find("real-time"), std::string::npos) << "nothing of it on standard output";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StretchNotice,
    ::testing::Values(StretchNoticeCase{"SlowPassRefused", {"x.bin", "-slow", "-nosound"}, true, true},
                      StretchNoticeCase{"SlowPassGranted", {"x.bin", "-slow", "-nosound"}, false, false},
                      StretchNoticeCase{"FastPassRefused", {"x.bin", "-nosound"}, true, false},
                      StretchNoticeCase{"SlowResetRefused", {"-reset", "-slow", "-nosound"}, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ProgrammingPass, AFileThatCannotBeOpenedHaltsInReadModeWithCodeTwo) {
  BoardRun run({"missing.bin"});
  run.Platform.Files.OpenError = ENOENT;
  EXPECT_EQ(run.Go(), 2);
  EXPECT_EQ(run.Platform.Console.Out, HaltedRunOutput("missing.bin", "can't open file"));
  EXPECT_FALSE(run.Port.Board.programming_mode());
  EXPECT_TRUE(run.Platform.Speaker.Events.empty());
  for (const std::uint8_t byte : run.Port.Board.memory()) {
    ASSERT_EQ(byte, 0xFF);
  }
}

TEST(ProgrammingPass, AFailedReadReturnsToReadModeAndEndsThroughTheFatalReport) {
  BoardRun run({"bad.bin"});
  run.Platform.Files.ReadError = EIO;
  EXPECT_EQ(run.Go(), 5);
  EXPECT_EQ(run.Platform.Console.Out, kBannerLine +
                                          "set prg. mode\r\nopen binary file 'bad.bin'\r\nset read mode\r\n"
                                          "Runtime error 005 at 0001:0120.\r\n");
  EXPECT_FALSE(run.Port.Board.programming_mode()) << "the target is let go, as on every other end before a pass";
  EXPECT_TRUE(run.Platform.Speaker.Events.empty());
  for (const std::uint8_t byte : run.Port.Board.memory()) {
    ASSERT_EQ(byte, 0xFF);
  }
}

TEST(ProgrammingPass, ABreakEndsAtTheNextDotWithTheImageStoredDownToThatDot) {
  BoardRun run({"x.bin"});
  run.Platform.Files.Contents.assign(8192, 0x5A);
  run.Platform.Console.OnWrite = [&](const std::string& out) {
    const std::size_t line = out.find("8K programming");
    if (line != std::string::npos && std::count(out.begin() + static_cast<std::ptrdiff_t>(line), out.end(), '.') == 2) {
      run.Platform.Break.Raised = true;
    }
  };
  EXPECT_EQ(run.Go(), 255);
  const std::string& out = run.Platform.Console.Out;
  EXPECT_TRUE(out.ends_with("8K programming..^C\r\n")) << out;
  const auto& memory = run.Port.Board.memory();
  const unsigned last_dot = 8160 - 255;  // the second dot
  for (unsigned a = 0; a < 8192; ++a) {
    ASSERT_EQ(memory[a], a >= last_dot ? 0x5A : 0xFF) << "address " << a;
  }
  EXPECT_TRUE(run.Platform.Speaker.Events.empty());
  EXPECT_TRUE(run.Port.Board.programming_mode());
  // Standard error says where the pass stopped, in board addresses, and
  // what the board holds.
  EXPECT_EQ(run.Platform.Console.Err,
            std::vector<std::string>{"stopped at 0x1EE1: the simulated board holds the image from 0x1FFF down to "
                                     "0x1EE1, below that what it held before (a sim:FILE memory is saved so); a new "
                                     "run programs it whole"});
}

/// A break's report says what is true for the port: a parallel port holds
/// programming mode, a GPIO header's lines fall back to read mode, a USB
/// adapter lets its lines go.
TEST(BreakReport, SaysWhatThePortLeavesTheBoardIn) {
  struct Case {
    link::LinesAtEnd AtEnd;
    std::string Says;
    std::string NeverSays;
  };
  const std::vector<Case> cases = {
      {link::LinesAtEnd{}, "the board is in programming mode", "read mode"},
      {port::GpioPort::kAtEnd, "its lines fall back to read mode, so the target runs", "programming mode"},
      {port::FtdiPort::kAtEnd, "the adapter no longer drives its lines", "programming mode"},
      {board::SimBoardPort::kAtEnd, "the simulated board holds", "read mode"},
  };
  for (const Case& c : cases) {
    const std::string pass = app::PassBreakReport(0x0BF4, c.AtEnd);
    EXPECT_TRUE(pass.starts_with("stopped at 0x0BF4: ")) << pass;
    EXPECT_NE(pass.find("the image from 0x1FFF down to 0x0BF4"), std::string::npos) << pass;
    EXPECT_NE(pass.find(c.Says), std::string::npos) << pass;
    EXPECT_EQ(pass.find(c.NeverSays), std::string::npos) << pass;
    const std::string before = app::PassBreakReport(std::nullopt, c.AtEnd);
    EXPECT_TRUE(before.starts_with("stopped before the first store: ")) << before;
    EXPECT_EQ(before.find("0x1FFF"), std::string::npos) << before;
  }
  app::LineTestStep step;
  step.Number = 19;
  step.Line = 2;
  EXPECT_EQ(app::LineTestBreakReport(step, port::GpioPort::kAtEnd),
            "stopped at step 19 of 24 (data line D2): the lines fall back to read mode, and the target runs");
}

/// Each port's words make its whole report, as the report has always read:
/// the pass's after a store and before any, and the line test's.
TEST(BreakReport, IsMadeWholeOfEachPortsWords) {
  struct Case {
    link::LinesAtEnd AtEnd;
    std::string Pass;
    std::string Before;
    std::string LineTest;
  };
  const std::vector<Case> cases = {
      {link::LinesAtEnd{},
       "stopped at 0x0BF4: the board is in programming mode and holds the image from 0x1FFF down to 0x0BF4, below "
       "that what it held before; a new run programs it whole, emuload -reset lets the target run",
       "stopped before the first store: the board is in programming mode and holds what it held before; a new run "
       "programs it whole, emuload -reset lets the target run",
       "stopped at step 1 of 24 (address line A0): the board is in programming mode with that step's pattern "
       "latched; emuload -reset lets the target run"},
      {port::GpioPort::kAtEnd,
       "stopped at 0x0BF4: the board holds the image from 0x1FFF down to 0x0BF4, below that what it held before, "
       "and its lines fall back to read mode, so the target runs on that; a new run programs it whole",
       "stopped before the first store: the board holds what it held before, and its lines fall back to read "
       "mode, so the target runs on that; a new run programs it whole",
       "stopped at step 1 of 24 (address line A0): the lines fall back to read mode, and the target runs"},
      {port::FtdiPort::kAtEnd,
       "stopped at 0x0BF4: the board holds the image from 0x1FFF down to 0x0BF4, below that what it held before, "
       "and the adapter no longer drives its lines, which rest where the board pulls them; a new run programs it "
       "whole, emuload -reset lets the target run",
       "stopped before the first store: the board holds what it held before, and the adapter no longer drives its "
       "lines, which rest where the board pulls them; a new run programs it whole, emuload -reset lets the target "
       "run",
       "stopped at step 1 of 24 (address line A0): the adapter no longer drives the lines, which rest where the "
       "board pulls them; emuload -reset lets the target run"},
      {board::SimBoardPort::kAtEnd,
       "stopped at 0x0BF4: the simulated board holds the image from 0x1FFF down to 0x0BF4, below that what it held "
       "before (a sim:FILE memory is saved so); a new run programs it whole",
       "stopped before the first store: the simulated board holds what it held before (a sim:FILE memory is saved "
       "so); a new run programs it whole",
       "stopped at step 1 of 24 (address line A0): the simulated board was in programming mode with that step's "
       "pattern latched"},
  };
  app::LineTestStep first;
  first.Number = 1;
  first.AddressLine = true;
  first.Line = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(app::PassBreakReport(0x0BF4, c.AtEnd), c.Pass);
    EXPECT_EQ(app::PassBreakReport(std::nullopt, c.AtEnd), c.Before);
    EXPECT_EQ(app::LineTestBreakReport(first, c.AtEnd), c.LineTest);
  }
}

/// A run on a port that answers its syncs late, as a USB adapter does.
using QueuedRun = InProcessRun<QueuedPort>;

/// The writes of the opening, the mode switch and the stores down to and
/// including the store to `address`.
std::size_t WritesThroughStoreTo(unsigned address) { return kOpening.size() + (8192 - address) * std::size_t{21}; }

TEST(ProgrammingPass, ADotShowsOnceItsStoresHaveReachedTheBoardWhileTheNextStoresGoOut) {
  QueuedRun run({"x.bin", "-nosound"});
  run.Platform.Files.Contents.assign(8192, 0x3C);
  std::vector<std::size_t> sent_at_dot;  // writes sent when each dot showed
  run.Platform.Console.OnWrite = [&](const std::string& out) {
    if (out.back() == '.') {
      sent_at_dot.push_back(run.Port.Writes.size());
    }
  };
  EXPECT_EQ(run.Go(), 0);
  BoardRun board({"x.bin", "-nosound"});
  board.Platform.Files.Contents = run.Platform.Files.Contents;
  ASSERT_EQ(board.Go(), 0);
  EXPECT_EQ(run.Platform.Console.Out, board.Platform.Console.Out) << "every console byte as on a port that waits";
  ASSERT_EQ(sent_at_dot.size(), 33U);
  // Each dot's sync comes right after the store to its address, and the dot
  // shows only once that sync is answered, with later stores already out.
  ASSERT_EQ(run.Port.Answered.size(), 37U)
      << "the switch into programming mode, the lines before the pass, 33 dots, the pass's end and the switch back";
  for (unsigned dot = 0; dot < 33; ++dot) {
    const unsigned address = 8160 - dot * 255;
    EXPECT_EQ(run.Port.Answered[dot + 2], WritesThroughStoreTo(address)) << "dot " << dot + 1;
    if (address > 0) {  // the last dot comes as the pass ends and waits for it
      EXPECT_GE(sent_at_dot[dot], WritesThroughStoreTo(address) + run.Port.Lag) << "dot " << dot + 1;
    }
  }
  EXPECT_EQ(run.Port.Writes.size(), kOpening.size() + std::size_t{8192} * 21 + kClosing.size());
}

TEST(ProgrammingPass, TheLinesBeforeThePassComeWhenTheSwitchHasReachedTheBoardWhileTheStoresGoOut) {
  QueuedRun run({"x.bin", "-nosound"});
  run.Platform.Files.Contents.assign(8192, 0x5A);
  std::map<std::string, std::size_t> sent_at;  // writes sent when each line ended
  run.Platform.Console.OnWrite = [&](const std::string& out) {
    for (const char* line : {"set prg. mode\r\n", "read 8192 bytes\r\n", "8K programming"}) {
      if (out.ends_with(line) && !sent_at.contains(line)) {
        sent_at[line] = run.Port.Writes.size();
      }
    }
  };
  EXPECT_EQ(run.Go(), 0);
  const std::size_t switched = kOpening.size();  // its last write is the switch
  ASSERT_EQ(sent_at.size(), 3U) << run.Platform.Console.Out;
  EXPECT_EQ(run.Port.Answered[0], switched) << "the mode line stands for the switch";
  EXPECT_EQ(run.Port.Answered[1], switched) << "the file's lines follow it, before any store";
  for (const auto& [line, sent] : sent_at) {
    EXPECT_GE(sent, switched + run.Port.Lag) << line << ": the stores went on meanwhile";
  }
  EXPECT_NE(
      run.Platform.Console.Out.find("set prg. mode\r\nopen binary file 'x.bin'\r\nread 8192 bytes\r\n8K programming."),
      std::string::npos)
      << run.Platform.Console.Out;
}

TEST(ProgrammingPass, ABreakThatComesWithTheSwitchIsTakenBeforeAnyStoreGoesOut) {
  QueuedRun run({"x.bin", "-nosound"});
  run.Platform.Files.Contents.assign(8192, 0x5A);
  run.Port.OnWrite = [&](const PortWrite&) {
    if (run.Port.Writes.size() == kOpening.size()) {
      run.Platform.Break.Raised = true;
    }
  };
  EXPECT_EQ(run.Go(), 255);
  EXPECT_TRUE(run.Platform.Console.Out.ends_with(
      "set prg. mode\r\nopen binary file 'x.bin'\r\nread 8192 bytes\r\n8K programming^C\r\n"))
      << run.Platform.Console.Out;
  EXPECT_EQ(run.Port.Writes.size(), kOpening.size()) << "switched, nothing stored";
}

TEST(ProgrammingPass, OnAQueuedPortAFileThatCannotBeUsedIsToldAfterTheSwitchHasReachedTheBoard) {
  QueuedRun run({"missing.bin"});
  run.Platform.Files.OpenError = ENOENT;
  EXPECT_EQ(run.Go(), 2);
  EXPECT_EQ(run.Platform.Console.Out, HaltedRunOutput("missing.bin", "can't open file"));
  EXPECT_EQ(run.Port.Writes.size(), kOpening.size() + 1) << "switched in and back, nothing stored";
}

TEST(ProgrammingPass, ABreakSeenAtADotWaitsForTheDotsUpToItAndSendsNothingAfterIt) {
  // Answers lag two dots behind the stores: when the break comes, after the
  // third dot's stores, two dots are still unanswered.
  QueuedRun run({"x.bin"});
  run.Port.Lag = std::size_t{600} * 21;
  const std::size_t break_at = WritesThroughStoreTo(8160 - 2 * 255) + std::size_t{100} * 21;
  run.Port.OnWrite = [&](const PortWrite&) {
    if (run.Port.Writes.size() == break_at) {
      run.Platform.Break.Raised = true;
    }
  };
  EXPECT_EQ(run.Go(), 255);
  const std::string& out = run.Platform.Console.Out;
  EXPECT_TRUE(out.ends_with("8K programming....^C\r\n")) << out;
  EXPECT_EQ(run.Port.Writes.size(), WritesThroughStoreTo(8160 - 3 * 255))
      << "the break is taken at the fourth dot, before any store after it goes out";
  EXPECT_TRUE(run.Platform.Speaker.Events.empty());
}

TEST(ProgrammingPass, TheReadModeLineComesWhenTheSwitchHasReachedTheBoardAndABreakPendingThenIsTakenThere) {
  {
    QueuedRun run({"x.bin", "-nosound"});
    std::size_t sent_at_line = 0;
    run.Platform.Console.OnWrite = [&](const std::string& out) {
      if (out.ends_with("set read mode\r\n")) {
        sent_at_line = run.Port.Writes.size();
      }
    };
    EXPECT_EQ(run.Go(), 0);
    EXPECT_TRUE(run.Platform.Console.Out.ends_with("set read mode\r\nAll done\r\n"));
    EXPECT_EQ(sent_at_line, run.Port.Writes.size()) << "the last writes went out before the line, without a wait";
  }
  QueuedRun run({"x.bin", "-nosound"});
  // The break comes with the switch back to read mode (the first write after the pass).
  run.Port.OnWrite = [&](const PortWrite&) {
    if (run.Port.Writes.size() == WritesThroughStoreTo(0) + 1) {
      run.Platform.Break.Raised = true;
    }
  };
  EXPECT_EQ(run.Go(), 255);
  EXPECT_TRUE(run.Platform.Console.Out.ends_with("Warning: program is not verify\r\nset read mode\r\n^C\r\n"))
      << run.Platform.Console.Out;
  EXPECT_EQ(run.Port.Writes.size(), WritesThroughStoreTo(0) + 1) << "nothing after the switch";
}

TEST(ProgrammingPass, ALongFileNameIsPrintedAndOpenedWhole) {
  const std::string name = std::string(300, 'n') + ".bin";
  PortRun run({name, "-nosound"});
  EXPECT_EQ(run.Go(), 0);
  EXPECT_EQ(run.Platform.Files.Opened, std::vector<std::string>{name});
  EXPECT_EQ(run.Platform.Console.Out, ProgrammingRunOutput(name, 0));
}

TEST(Port, ThatCannotBeOpenedIsReportedOnStandardErrorWithCodeOne) {
  PortRun run({"-reset"});
  run.Port.OpenError = "No such file or directory";
  EXPECT_EQ(run.Go(), 1);
  EXPECT_EQ(run.Platform.Console.Out, kBannerLine);
  ASSERT_EQ(run.Platform.Console.Err.size(), 2U);
  EXPECT_EQ(run.Platform.Console.Err[0], "cannot open parallel port /dev/parport9: No such file or directory");
  EXPECT_NE(run.Platform.Console.Err[1].find("EMULOAD_PORT=sim"), std::string::npos);
}

TEST(Port, AFailureWithoutAdviceIsReportedInOneLine) {
  PortRun run({"-reset"});
  run.Port.OpenError = "No such file or directory";
  run.Port.OpenAdvice.clear();
  EXPECT_EQ(run.Go(), 1);
  EXPECT_EQ(run.Platform.Console.Err,
            std::vector<std::string>{"cannot open parallel port /dev/parport9: No such file or directory"});
}

TEST(Port, ABreakWhileWaitingForThePortEndsAsABreak) {
  PortRun run({"-reset"});
  run.Port.OpenError = "Interrupted system call";
  run.Port.OnOpen = [&] { run.Platform.Break.Raised = true; };  // Ctrl-C during the claim
  EXPECT_EQ(run.Go(), 255);
  EXPECT_EQ(run.Platform.Console.Out, kBannerLine + "^C\r\n");
  EXPECT_TRUE(run.Platform.Console.Err.empty());
}

TEST(Port, ARefusedWriteEndsTheRunWithoutClaimingSuccess) {
  PortRun run({"x.bin"});
  run.Port.FailAfter = 1000;
  EXPECT_EQ(run.Go(), 1);
  EXPECT_EQ(run.Platform.Console.Out.find("done"), std::string::npos);
  ASSERT_EQ(run.Platform.Console.Err.size(), 1U);
  EXPECT_NE(run.Platform.Console.Err[0].find("failed"), std::string::npos);
  EXPECT_TRUE(run.Platform.Speaker.Events.empty());
}

std::deque<KeyResult> Keys(int n) { return {static_cast<std::size_t>(n), KeyResult::Key}; }

TEST(LineTest, ShowsEveryStepAndWaitsForOneKeyEach) {
  for (const auto& args : {std::vector<std::string>{"-test"}, std::vector<std::string>{"-TEST", "-slow", "-nosound"}}) {
    PortRun run(args);
    run.Platform.Keyboard.Keys = Keys(24);
    std::vector<std::size_t> output_at_key;
    run.Platform.Keyboard.OnKey = [&](KeyResult) { output_at_key.push_back(run.Platform.Console.Out.size()); };
    EXPECT_EQ(run.Go(), 0);
    EXPECT_EQ(run.Platform.Console.Out, kLineTestOutput);
    EXPECT_EQ(run.Platform.Keyboard.Waits, 24);
    EXPECT_EQ(run.Platform.Clock.Waits, std::vector<std::uint16_t>{10}) << "never slowed";
    EXPECT_TRUE(run.Platform.Speaker.Events.empty());
    EXPECT_GE(run.Platform.Keyboard.Restores, 1);
    // Each key wait comes right after its step's lines.
    const std::size_t header = kBannerLine.size() + std::string("set prg. mode\r\n").size();
    ASSERT_EQ(output_at_key.size(), 24U);
    EXPECT_EQ(output_at_key[0], header + kAddressStepLength);
    EXPECT_EQ(output_at_key[15], header + 16 * kAddressStepLength);
    EXPECT_EQ(output_at_key[16], header + 16 * kAddressStepLength + kDataStepLength);
  }
}

TEST(LineTest, WorkedExampleStepsLatchWhatTheyShow) {
  BoardRun run({"-test"});
  run.Platform.Keyboard.Keys = Keys(24);
  int key = 0;
  run.Platform.Keyboard.OnKey = [&](KeyResult) {
    ++key;
    if (key == 10) {  // after address step 9
      EXPECT_EQ(run.Port.Board.address_latch(), 0x00);
      EXPECT_EQ(run.Port.Board.state_latch(), 0x62);
    }
    if (key == 14) {  // after address step 13: the board gets address 0
      EXPECT_EQ(run.Port.Board.state_latch(), 0x60);
    }
    if (key == 20) {  // after data step 3
      EXPECT_EQ(run.Port.Board.data_latch(), 0x08);
    }
  };
  EXPECT_EQ(run.Go(), 0);
  EXPECT_EQ(key, 24);
  EXPECT_EQ(run.Port.Board.violations().Total(), 0U);
}

TEST(LineTest, EndOfInputBeforeTheLastKeyEndsAsABreak) {
  PortRun run({"-test"});
  run.Platform.Keyboard.Keys = Keys(5);
  EXPECT_EQ(run.Go(), 255);
  const std::string expected = kBannerLine + "set prg. mode\r\n" + AddressSteps(6) + "^C\r\n";
  EXPECT_EQ(run.Platform.Console.Out, expected);
}

TEST(LineTest, ABreakWhileWaitingTakesEffectAtTheNextOutput) {
  PortRun run({"-test"});
  run.Platform.Keyboard.Keys = Keys(2);
  run.Platform.Keyboard.Keys.push_back(KeyResult::Interrupted);
  run.Platform.Keyboard.OnKey = [&](KeyResult k) {
    if (k == KeyResult::Interrupted) {
      run.Platform.Break.Raised = true;
    }
  };
  EXPECT_EQ(run.Go(), 255);
  const std::string expected = kBannerLine + "set prg. mode\r\n" + AddressSteps(3) +
                               kLineTestSteps.substr(3 * kAddressStepLength, kAddressLineLength) + "^C\r\n";
  EXPECT_EQ(run.Platform.Console.Out, expected);
  // The step that the board holds is told, as a parallel port leaves it.
  EXPECT_EQ(run.Platform.Console.Err,
            std::vector<std::string>{"stopped at step 4 of 24 (address line A3): the board is in programming mode "
                                     "with that step's pattern latched; emuload -reset lets the target run"});
}

/// At a terminal each step says on standard error what should be lit, the
/// key that steps on and how to leave; from a pipe nothing is said. The
/// console's lines are the same either way.
TEST(LineTest, AtATerminalEachStepIsToldWithItsKeys) {
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "piped");
    PortRun run({"-test"});
    run.Platform.Keyboard.Keys = Keys(24);
    run.Platform.Keyboard.Typed = typed;
    EXPECT_EQ(run.Go(), 0);
    EXPECT_EQ(run.Platform.Console.Out, kLineTestOutput);
    const std::vector<std::string>& err = run.Platform.Console.Err;
    if (!typed) {
      EXPECT_TRUE(err.empty());
      continue;
    }
    ASSERT_EQ(err.size(), 24U);
    const std::string keys = "; any key for the next step, Ctrl-C to leave";
    EXPECT_EQ(err[0], "step 1 of 24: address line A0 should be high, the other address lines low" + keys);
    EXPECT_EQ(err[12], "step 13 of 24: address line A12 should be high, the other address lines low" + keys);
    EXPECT_EQ(err[13],
              "step 14 of 24: address line A13, which the board does not have: no address line should be high" + keys);
    EXPECT_EQ(err[16], "step 17 of 24: data line D0 should be high, the other data lines low" + keys);
    EXPECT_EQ(err[23], "step 24 of 24: data line D7 should be high, the other data lines low" + keys);
  }
}

TEST(Banner, ComesFirstOnEveryPath) {
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"-reset"},
                           std::vector<std::string>{"-test"}, std::vector<std::string>{"img"}}) {
    PortRun run(args);
    run.Go();
    EXPECT_TRUE(run.Platform.Console.Out.starts_with(kBannerLine)) << run.Platform.Console.Out;
  }
}

TEST(Banner, AnyAlteredByteOrSwappedPairEndsTheRunBeforeTheBanner) {
  std::vector<app::BannerBytes> altered;
  for (std::size_t i = 0; i < app::kBannerLength; ++i) {
    for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      app::BannerBytes table = app::ScrambledBanner;
      table[i] ^= flip;
      altered.push_back(table);
    }
    for (std::size_t j = i + 1; j < app::kBannerLength; ++j) {
      app::BannerBytes table = app::ScrambledBanner;
      if (table[i] == table[j]) {
        continue;
      }
      std::swap(table[i], table[j]);
      altered.push_back(table);
    }
  }
  for (const app::BannerBytes& table : altered) {
    FakePlatform platform({"-reset"});
    RecordingPort port;
    app::RunState state(platform.Services, port);
    state.BannerTable = table;
    ASSERT_EQ(app::RunProgram(platform.Services, app::ReadCommandLine(platform.Args), state), 240);
    ASSERT_EQ(platform.Console.Out, "Runtime error 240 at 0001:0040.\r\n");
    ASSERT_EQ(port.Opens, 0);
  }
}

/// Waits that give the queued results, then a break; a break already
/// requested ends a wait at once.
class FakeWatch final : public platform::FileWatch {
 public:
  explicit FakeWatch(FakeBreak& brk) : brk_(brk) {}
  Status Start(const std::string& path) override {
    Started.push_back(path);
    return {};
  }
  platform::WatchResult WaitForChange() override {
    if (brk_.Raised) {
      return platform::WatchResult::Interrupted;
    }
    if (Results.empty()) {
      brk_.Raised = true;  // Ctrl-C while waiting
      return platform::WatchResult::Interrupted;
    }
    const platform::WatchResult result = Results.front();
    Results.pop_front();
    if (OnWait) {
      OnWait();
    }
    return result;
  }
  std::deque<platform::WatchResult> Results;
  std::function<void()> OnWait;
  std::vector<std::string> Started;

 private:
  FakeBreak& brk_;
};

/// A whole program with "-watch" in-process, over a recording port: `Go`
/// runs it through the watch, which records each run's exit code.
struct WatchRun : PortRun {
  explicit WatchRun(std::vector<std::string> args) : PortRun(std::move(args)), Watch(Platform.Break) {}
  int Go() {
    return app::RunAndWatch(Platform.Services, app::ReadCommandLine(Platform.Args), Port, Watch, [this](int code) {
      Finished.push_back(code);
      return code;
    });
  }
  FakeWatch Watch;
  std::vector<int> Finished;
};

TEST(Watch, ProgramsAgainOnEachChangeWithoutTheBannerUntilCtrlC) {
  using platform::WatchResult;
  WatchRun run({"fw.bin", "-WATCH", "-nosound"});
  run.Platform.Files.Contents = {1, 2, 3};
  run.Watch.Results = {WatchResult::Changed, WatchResult::Gone, WatchResult::Changed, WatchResult::Interrupted,
                       WatchResult::Changed};
  int wait = 0;
  run.Watch.OnWait = [&] {
    ++wait;
    run.Platform.Files.OpenError = wait == 3 ? ENOENT : 0;  // gone at the third wait: that run fails on its input
  };
  EXPECT_EQ(run.Go(), 0) << "Ctrl-C while waiting ends the watch normally";
  EXPECT_EQ(run.Watch.Started, std::vector<std::string>{"fw.bin"});
  EXPECT_EQ(run.Finished, (std::vector<int>{0, 0, 2, 0})) << "each run ends its use of the port";
  EXPECT_EQ(run.Port.Opens, 4) << "each run opens the port again";
  const std::string& out = run.Platform.Console.Out;
  const std::string second_run = ProgrammingRunOutput("fw.bin", 3).substr(kBannerLine.size());
  const std::string failed_run =
      "set prg. mode\r\nopen binary file 'fw.bin'\r\ncan't open file\r\nset read mode\r\n"
      "program halted\a\r\n";
  std::size_t at = 0;
  for (const std::string& part :
       {ProgrammingRunOutput("fw.bin", 3), std::string("file 'fw.bin' changed at "), second_run,
        std::string("file 'fw.bin' is gone, waiting for it to come back\r\n"), std::string("file 'fw.bin' changed at "),
        failed_run, std::string("file 'fw.bin' changed at "), second_run, std::string("end of watch\r\n")}) {
    const std::size_t found = out.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << part << "\nin: " << out;
    at = found + part.size();
  }
  EXPECT_EQ(at, out.size()) << out;
  EXPECT_EQ(out.find(kBannerLine, 1), std::string::npos) << "the banner is shown once";
}

TEST(Watch, SaysThatSlowPassesMayStretchBeforeTheFirstOnly) {
  WatchRun run({"fw.bin", "-watch", "-slow", "-nosound"});
  run.Platform.Files.Contents = {1, 2, 3};
  run.Platform.Clock.RealTimeRefused = true;
  run.Watch.Results = {platform::WatchResult::Changed, platform::WatchResult::Changed};
  // The watch has lines of its own on standard error: only the notice counts here.
  const auto notices = [&run] {
    const std::vector<std::string>& err = run.Platform.Console.Err;
    return std::count_if(err.begin(), err.end(),
                         [](const std::string& line) { return line == platform::SchedulingRefusedNotice(); });
  };
  std::vector<std::ptrdiff_t> said_at_each_pass;
  run.Platform.Console.OnWrite = [&](const std::string& out) {
    if (out.ends_with("8K programming")) {
      said_at_each_pass.push_back(notices());
    }
  };
  EXPECT_EQ(run.Go(), 0);
  EXPECT_EQ(run.Finished, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(said_at_each_pass, (std::vector<std::ptrdiff_t>{1, 1, 1}));
}

TEST(Watch, ABaseThatIsNoAddressIsReportedOnceAndNothingIsProgrammed) {
  WatchRun run({"fw.bin", "-watch", "-nosound", "-base=zz"});
  run.Platform.Files.Contents = {1, 2, 3};
  run.Watch.Results = {platform::WatchResult::Changed};
  EXPECT_EQ(run.Go(), 1);
  ASSERT_EQ(run.Platform.Console.Err.size(), 1U);
  EXPECT_TRUE(run.Platform.Console.Err[0].starts_with("-base=zz: not an address")) << run.Platform.Console.Err[0];
  EXPECT_EQ(run.Port.Opens, 0) << "the board is not touched";
  EXPECT_EQ(run.Watch.Results.size(), 1U) << "no wait for a change";
}

TEST(Watch, GoesOnAfterAReadThatFails) {
  WatchRun run({"fw.bin", "-watch", "-nosound"});
  run.Platform.Files.Contents = {1, 2, 3};
  run.Platform.Files.ReadError = EIO;
  run.Watch.Results = {platform::WatchResult::Changed};
  run.Watch.OnWait = [&] { run.Platform.Files.ReadError = 0; };
  EXPECT_EQ(run.Go(), 0) << "Ctrl-C while waiting ends the watch normally";
  EXPECT_EQ(run.Finished, (std::vector<int>{5, 0})) << "the failed read is reported, the next change programmed";
  const std::string& out = run.Platform.Console.Out;
  EXPECT_NE(out.find("set read mode\r\nRuntime error 005 at 0001:0120.\r\nfile 'fw.bin' changed at "),
            std::string::npos)
      << out;
  EXPECT_TRUE(out.ends_with("All done\r\nend of watch\r\n")) << out;
}

TEST(Watch, IsPassedOverByTheLineTestAndTheResetRunAndEndsOnABreakInAPass) {
  for (const auto& args :
       {std::vector<std::string>{"-reset", "-watch", "-nosound"}, std::vector<std::string>{"fw.bin", "-nosound"}}) {
    WatchRun run(args);
    run.Watch.Results = {platform::WatchResult::Changed};
    EXPECT_EQ(run.Go(), 0);
    EXPECT_EQ(run.Watch.Results.size(), 1U) << "no wait for a change";
    EXPECT_EQ(run.Platform.Console.Out.find("changed"), std::string::npos);
  }
  WatchRun test({"-test", "-watch"});
  test.Platform.Keyboard.Keys = Keys(24);
  test.Watch.Results = {platform::WatchResult::Changed};
  EXPECT_EQ(test.Go(), 0);
  EXPECT_EQ(test.Watch.Results.size(), 1U) << "no wait for a change";

  WatchRun broken({"fw.bin", "-watch", "-nosound"});
  broken.Platform.Files.Contents = {1, 2, 3};
  broken.Watch.Results = {platform::WatchResult::Changed};
  broken.Port.OnWrite = [&](const PortWrite&) {
    if (broken.Finished.size() == 1 && broken.Port.Writes.size() > 2000) {
      broken.Platform.Break.Raised = true;
    }
  };
  EXPECT_EQ(broken.Go(), 255) << "Ctrl-C during a pass is a break";
  EXPECT_EQ(broken.Finished, (std::vector<int>{0, 255}));
}

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Watch, AFileStillBeingWrittenStartsNoRun) {
  const std::string finished_hex = ":0300300002337A1E\n:00000001FF\n";
  for (const std::string& unfinished :
       {std::string(), std::string(":0300300002337A1E\n"), std::string("S1060000010203F3\n"),
        // A last line cut off where a writer stopped, inside its end record.
        std::string(":0300300002337A1E\n:00000001"), std::string(":0300300002337A1E\n:00000001F"),
        std::string("S1060000010203F3\nS9030000")}) {
    SCOPED_TRACE(unfinished);
    WatchRun run({"fw.hex", "-watch", "-nosound"});
    run.Platform.Files.Contents = Bytes(finished_hex);
    run.Watch.Results = {platform::WatchResult::Changed, platform::WatchResult::Changed};
    int wait = 0;
    run.Watch.OnWait = [&] {
      ++wait;
      run.Platform.Files.Contents = Bytes(wait == 1 ? unfinished : finished_hex);
    };
    EXPECT_EQ(run.Go(), 0);
    EXPECT_EQ(run.Finished, (std::vector<int>{0, 0})) << "one run for the finished file, none for the unfinished";
    const std::string& out = run.Platform.Console.Out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 0) << "nothing refused: " << out;
    const std::string changed_line = "file 'fw.hex' changed at ";
    const std::size_t changed = out.find(changed_line);
    ASSERT_NE(changed, std::string::npos) << out;
    EXPECT_EQ(out.find(changed_line, changed + 1), std::string::npos) << "one changed line: " << out;
  }
}

TEST(Watch, EachChangedLineCarriesTheCrcOfTheImageItProgramsSoBuildsCanBeToldApart) {
  WatchRun run({"fw.bin", "-watch", "-nosound"});
  const std::vector<std::vector<std::uint8_t>> builds = {
      {1, 2, 3}, {1, 2, 4}, {1, 2, 4}, Bytes(":0300300002337A1F\r\n:00000001FF\r\n")};
  run.Platform.Files.Contents = builds[0];
  run.Watch.Results = {platform::WatchResult::Changed, platform::WatchResult::Changed, platform::WatchResult::Changed};
  std::size_t wait = 0;
  run.Watch.OnWait = [&] { run.Platform.Files.Contents = builds[++wait]; };
  ASSERT_EQ(run.Go(), 0);
  const std::string& out = run.Platform.Console.Out;
  std::size_t at = 0;
  for (std::size_t build = 1; build + 1 < builds.size(); ++build) {
    std::vector<std::uint8_t> memory(8192, 0);
    std::copy(builds[build].begin(), builds[build].end(), memory.begin());
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", ReferenceCrc32(memory));
    // A rebuild that gives the bytes of the last pass says so.
    const bool same = builds[build] == builds[build - 1];
    const std::string line_end =
        std::string(", crc32 ") + crc + (same ? ", the same bytes as the last pass" : "") + "\r\n";
    at = out.find(line_end, at);
    ASSERT_NE(at, std::string::npos) << "build " << build << " (" << crc << ") in: " << out;
    ++at;
  }
  // A file that the run will refuse has no checksum to tell; the run says why.
  const std::size_t last = out.rfind("' changed at ");
  ASSERT_NE(last, std::string::npos) << out;
  const std::string last_line = out.substr(last, out.find("\r\n", last) - last);
  EXPECT_EQ(last_line.find("crc32"), std::string::npos) << last_line;
  EXPECT_NE(out.find("wrong checksum", last), std::string::npos) << out;
}

TEST(Watch, ABreakWhileARunReleasesItsDevicesEndsTheWatch) {
  WatchRun run({"fw.bin", "-watch", "-nosound"});
  run.Platform.Files.Contents = {1, 2, 3};
  run.Watch.Results = {platform::WatchResult::Changed};
  const int code = app::RunAndWatch(run.Platform.Services, app::ReadCommandLine(run.Platform.Args), run.Port, run.Watch,
                                    [&](int code) {
                                      run.Platform.Break.Raised = true;  // Ctrl-C while the board is saved
                                      run.Finished.push_back(code);
                                      return code;
                                    });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(run.Finished, std::vector<int>{0}) << "no run after the break";
  EXPECT_TRUE(run.Platform.Console.Out.ends_with("All done\r\nend of watch\r\n")) << run.Platform.Console.Out;
}

/// Whether the loader takes `file` for one still being written, as the watch
/// does: an empty file, or records that the decoder finds without their end.
bool LooksUnfinished(const std::vector<std::uint8_t>& file) {
  const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(file, 0);
  return loaded ? loaded->Empty : loaded.Error().Why == image::RefusalKind::Unfinished;
}

TEST(UnfinishedImage, IsAnEmptyFileOrRecordsWithoutTheirEnd) {
  struct Case {
    std::string Text;
    bool Unfinished;
  };
  const std::vector<Case> cases = {
      {"", true},
      {std::string(1, '\0'), false},
      {"plain text that is no record\n", false},
      {":0300300002337A1F\n", true},
      {":0300300002337A1F\n:000000", true},
      // A last line cut off, and records whose last line is whole but no end: still being written.
      {":0300300002337A1F\n:00000001F", true},
      {"S1060000010203F3\nS5030001", true},
      // An end record that is whole but damaged closes the file: it is finished, and refused.
      {":0300300002337A1F\n:00000001FE\n", false},
      {":0300300002337A1F\n:00000001FE", false},
      {":0300300002337A1F\n:00000001FF00\n", false},
      {"S1060000010203F3\nS9030000FD\n", false},
      {"S1060000010203F3\nS5030001FC\n", false},
      {":0300300002337A1F\r\n:00000001FF\r\n", false},
      {":0300300002337a1f\n  :00000001ff  \n\n", false},
      {"S00600004844521B\nS1060000010203F3\n", true},
      {"S1060000010203F3\nS9030000FC\n", false},
      {"S1060000010203F3\nS5030001FB\n", false},
      {"S5030001FB\nS1060000010203F3\n", true},
      // Lone CR line ends, as the decoder takes them.
      {":0300300002337A1F\r:00000001FF\r", false},
      {"S1060000010203F3\rS9030000FC\r", false},
      {":0300300002337A1F\r", true},
      // The decoder's own end of file: a count record last, then the Ctrl-Z that ends the text.
      {"S1060000010203F3\nS5030001FB\n\x1A", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LooksUnfinished(Bytes(c.Text)), c.Unfinished) << c.Text;
  }
  // A file that begins as records do is records, whatever follows: until its end record comes, it is being written.
  std::vector<std::uint8_t> begun = Bytes(":0300300002337A1F\n");
  begun.push_back(0xFF);
  EXPECT_TRUE(LooksUnfinished(begun));
  // A binary image, and an ELF file, are finished whatever they hold.
  EXPECT_FALSE(LooksUnfinished(std::vector<std::uint8_t>{0x3A, 0x00, 0xFF, 0x12}));
  EXPECT_FALSE(LooksUnfinished(std::vector<std::uint8_t>{0x7F, 'E', 'L', 'F', 1, 1, 1, 0}));
}

TEST(Watch, AChangedFileWhoseEndRecordIsDamagedIsRunAndRefusedAsAPlainRunRefusesIt) {
  // Each file is finished, its last line whole: only what the line says is wrong.
  for (const std::string& damaged :
       {std::string(":0300300002337A1E\n:00000001FE\n"), std::string(":0300300002337A1E\n:00000001FE"),
        std::string(":0300300002337A1E\n:00000001FF00\n"), std::string("S1060000010203F3\nS9030000FD\n"),
        std::string("S1060000010203F3\nS5030001FC\n\x1A")}) {
    SCOPED_TRACE(damaged);
    PortRun plain({"fw.hex", "-nosound"});
    plain.Platform.Files.Contents = Bytes(damaged);
    const int refused = plain.Go();
    ASSERT_EQ(refused, 2) << plain.Platform.Console.Out;
    const std::string& plain_out = plain.Platform.Console.Out;
    ASSERT_TRUE(plain_out.starts_with(kBannerLine)) << plain_out;

    WatchRun run({"fw.hex", "-watch", "-nosound"});
    run.Platform.Files.Contents = Bytes(":0300300002337A1E\n:00000001FF\n");
    run.Watch.Results = {platform::WatchResult::Changed};
    run.Watch.OnWait = [&] { run.Platform.Files.Contents = Bytes(damaged); };
    EXPECT_EQ(run.Go(), 0) << "Ctrl-C while waiting ends the watch normally";
    EXPECT_EQ(run.Finished, (std::vector<int>{0, refused})) << "the change is run, and refused";
    const std::string& out = run.Platform.Console.Out;
    const std::size_t changed = out.find("file 'fw.hex' changed at ");
    ASSERT_NE(changed, std::string::npos) << out;
    const std::size_t run_begins = out.find("\r\n", changed) + 2;
    EXPECT_EQ(out.substr(run_begins), plain_out.substr(kBannerLine.size()) + "end of watch\r\n")
        << "the reason, as a plain run gives it";
  }
}

TEST(MainFlow, ReadsTheImageOnceThePortIsOpenAndBeforeTheBoardIsSwitchedIntoProgrammingMode) {
  const std::vector<PortWrite> opened(kOpening.begin(), kOpening.end() - 1);  // all but the switch
  PortRun run({"fw.bin", "-nosound"});
  run.Platform.Files.Contents = {1, 2, 3};
  int reads = 0;
  run.Platform.Files.OnRead = [&] {
    ++reads;
    EXPECT_EQ(run.Port.Opens, 1) << "the port is opened first";
    EXPECT_EQ(run.Port.Writes, opened) << "the board is still in read mode";
    EXPECT_EQ(run.Platform.Console.Out.find("set prg. mode"), std::string::npos);
  };
  EXPECT_EQ(run.Go(), 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(run.Platform.Console.Out, ProgrammingRunOutput("fw.bin", 3)) << "the lines stand where they stood";

  // A break while the file is read finds the board in read mode: it is never switched.
  PortRun broken({"fw.bin", "-nosound"});
  broken.Platform.Files.Contents = {1, 2, 3};
  broken.Platform.Files.OnRead = [&] { broken.Platform.Break.Raised = true; };
  EXPECT_EQ(broken.Go(), 255);
  EXPECT_EQ(broken.Port.Writes, opened);
  EXPECT_EQ(broken.Platform.Console.Out.find("set prg. mode"), std::string::npos) << broken.Platform.Console.Out;
}

TEST(Watch, ProgramsAChangedSRecordFileThatEndsWithACountRecordAndACtrlZ) {
  const std::string srecords = "S1060000010203F3\nS5030001FB\n\x1A";
  WatchRun run({"fw.s19", "-watch", "-nosound"});
  run.Platform.Files.Contents = Bytes(srecords);
  run.Watch.Results = {platform::WatchResult::Changed};
  EXPECT_EQ(run.Go(), 0);
  EXPECT_EQ(run.Finished, (std::vector<int>{0, 0})) << "the first run and the change are both programmed";
  const std::string& out = run.Platform.Console.Out;
  const std::size_t changed = out.find("file 'fw.s19' changed at ");
  ASSERT_NE(changed, std::string::npos) << out;
  EXPECT_NE(out.find("read 3 bytes (S-record, 0x0000-0x0002)", changed), std::string::npos) << out;
}

TEST(Watch, TheChangedLineTellsTheCrcOfTheBytesTheRunProgramsFromTheOneRead) {
  constexpr std::uint32_t kBase = 0x180000;
  std::vector<std::uint8_t> file(std::size_t{2} << 20);
  for (std::size_t at = 0; at < file.size(); ++at) {
    file[at] = static_cast<std::uint8_t>((at * 7) ^ (at >> 11));
  }
  const std::span<const std::uint8_t> window(file.data() + kBase, 8192);
  WatchRun run({"fw.bin", "-watch", "-nosound", "-base=0x180000"});
  run.Platform.Files.Contents = file;
  run.Watch.Results = {platform::WatchResult::Changed};
  ASSERT_EQ(run.Go(), 0);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08X", ReferenceCrc32(window));
  const std::string& out = run.Platform.Console.Out;
  const std::size_t changed = out.find("file 'fw.bin' changed at ");
  ASSERT_NE(changed, std::string::npos) << out;
  const std::string line = out.substr(changed, out.find("\r\n", changed) - changed);
  EXPECT_NE(line.find(std::string(", crc32 ") + crc), std::string::npos) << line;
  EXPECT_EQ(run.Platform.Files.Opened, (std::vector<std::string>{"fw.bin", "fw.bin"})) << "one read for each run";
  const Result<image::LoadedImage, image::Refusal> info = image::LoadImage(file, kBase);
  ASSERT_TRUE(info);
  EXPECT_EQ(image::Crc32Text(info->Crc32), crc) << "-info gives the same figure";
}

}  // namespace
}  // namespace emuload::testing
