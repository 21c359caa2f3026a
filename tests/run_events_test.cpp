// What the core tells the window, as typed events beside the console text.
#include "app/run_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/watch.h"
#include "fakes.h"

namespace emuload::testing {
namespace {

/// Every event, in order.
class RecordingEvents final : public app::RunEvents {
 public:
  void PassStarted(unsigned bytes_read) override { Log.push_back("pass " + std::to_string(bytes_read)); }
  void DotStored(unsigned dot, unsigned dots, unsigned lowest) override {
    Log.push_back("dot " + std::to_string(dot) + "/" + std::to_string(dots) + " from " + std::to_string(lowest));
  }
  void Halted(std::string_view reason) override { Log.push_back("halted " + std::string(reason)); }
  void LineTestStepped(const app::LineTestStep& step) override {
    Steps.push_back(step);
    Log.push_back("step " + std::to_string(step.Number));
  }
  void RunEnded(int exit_code) override { Log.push_back("end " + std::to_string(exit_code)); }
  std::vector<std::string> Log;
  std::vector<app::LineTestStep> Steps;
};

/// A watch that is never asked for.
class NoWatch final : public platform::FileWatch {
 public:
  Status Start(const std::string& /*path*/) override { return Failure{"not watched"}; }
  platform::WatchResult WaitForChange() override { return platform::WatchResult::Interrupted; }
};

/// A whole program over fake devices and a recording port, its events kept.
struct EventRun {
  explicit EventRun(std::vector<std::string> args) : Platform(std::move(args)), Port(&Platform.Clock) {}
  int Go() {
    return app::RunAndWatch(
        Platform.Services, app::ReadCommandLine(Platform.Args), Port, Watch, [](int code) { return code; }, Events);
  }
  FakePlatform Platform;
  RecordingPort Port;
  NoWatch Watch;
  RecordingEvents Events;
};

TEST(RunEvents, APassTellsItsStartEachOfItsThirtyThreeDotsInOrderAndItsEnd) {
  EventRun run({"fw.bin", "-nosound"});
  run.Platform.Files.Contents = std::vector<std::uint8_t>(3000, 0x5A);
  ASSERT_EQ(run.Go(), 0);
  std::vector<std::string> expected = {"pass 3000"};
  for (unsigned dot = 1; dot <= app::kDotsPerPass; ++dot) {
    // A dot follows each address divisible by 255, from the top down.
    expected.push_back("dot " + std::to_string(dot) + "/33 from " + std::to_string(255 * (33 - dot)));
  }
  expected.emplace_back("end 0");
  EXPECT_EQ(run.Events.Log, expected);
}

TEST(RunEvents, AnImageThatCannotBeOpenedTellsTheHaltWithItsReason) {
  EventRun run({"missing.bin"});
  run.Platform.Files.OpenError = ENOENT;
  ASSERT_EQ(run.Go(), 2);
  EXPECT_EQ(run.Events.Log, (std::vector<std::string>{"halted can't open file", "end 2"}));
}

TEST(RunEvents, TheResetRunTellsOnlyItsEnd) {
  EventRun run({"-reset", "-nosound"});
  ASSERT_EQ(run.Go(), 0);
  EXPECT_EQ(run.Events.Log, (std::vector<std::string>{"end 0"}));
}

/// What the board's latches and the connector hold at one step.
struct StepCase {
  unsigned Number;
  bool AddressLine;
  unsigned Line;
  std::uint8_t Address;
  std::uint8_t State;
  std::uint8_t Data;
  std::uint8_t DataLines;
};

TEST(RunEvents, EachLineTestStepTellsTheLineAndWhatTheBoardLatched) {
  EventRun run({"-test"});
  run.Platform.Keyboard.Keys.assign(app::kLineTestSteps, platform::KeyResult::Key);
  ASSERT_EQ(run.Go(), 0);
  ASSERT_EQ(run.Events.Steps.size(), app::kLineTestSteps);
  const std::vector<StepCase> cases = {
      {1, true, 0, 0x01, 0x60, 0x00, 0x60},    // A0: the address latch's bit 0
      {3, true, 2, 0x04, 0x60, 0x00, 0x60},    // A2
      {9, true, 8, 0x00, 0x61, 0x00, 0x61},    // A8: the state latch's bit 0
      {13, true, 12, 0x00, 0x70, 0x00, 0x70},  // A12: the state latch's bit 4
      {14, true, 13, 0x00, 0x60, 0x00, 0x60},  // A13: no line on the board
      {17, false, 0, 0x00, 0x60, 0x01, 0x01},  // D0
      {24, false, 7, 0x00, 0x60, 0x80, 0x80},  // D7, the last
  };
  for (const StepCase& c : cases) {
    const app::LineTestStep& step = run.Events.Steps[c.Number - 1];
    SCOPED_TRACE("step " + std::to_string(c.Number));
    EXPECT_EQ(step.Number, c.Number);
    EXPECT_EQ(step.AddressLine, c.AddressLine);
    EXPECT_EQ(step.Line, c.Line);
    EXPECT_EQ(step.Latched.Address, c.Address);
    EXPECT_EQ(step.Latched.State, c.State);
    EXPECT_EQ(step.Latched.Data, c.Data);
    EXPECT_EQ(step.DataLines, c.DataLines);
    // Programming mode, every strobe at rest.
    EXPECT_EQ(step.ControlRegister, 0x04);
  }
  // Each step is told before its key is awaited: the last one before the last key.
  EXPECT_EQ(run.Events.Log.back(), "end 0");
  EXPECT_EQ(run.Events.Log[run.Events.Log.size() - 2], "step 24");
}

}  // namespace
}  // namespace emuload::testing
