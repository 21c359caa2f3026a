#include "port/gpio_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "app/main_flow.h"
#include "app/run_state.h"
#include "board/sim_board.h"
#include "fake_gpio.h"
#include "fakes.h"
#include "port/device_table.h"
#include "port/gpio_device.h"
#include "port/gpio_list.h"
#include "port/gpio_request.h"
#include "port/gpio_signals.h"
#include "port/port_choice.h"
#include "port/port_list.h"
#include "port/sim_device.h"

namespace emuload::testing {
namespace {

using port::GpioChip;
using port::GpioLines;
using port::GpioOffsets;
using port::GpioRequest;
using port::GpioSignal;
using port::kGpioSignals;

port::GpioChoice Choice(const std::string& value) {
  const Result<port::GpioChoice> choice = port::ParseGpioChoice(value);
  EXPECT_TRUE(choice) << value << ": " << (choice ? "" : choice.Error().Reason);
  return choice ? *choice : port::GpioChoice{};
}

std::string Reason(const Result<std::unique_ptr<port::GpioPort>>& opened) {
  return opened ? std::string("(opened)") : opened.Error().Reason;
}

TEST(GpioChoice, ReadsTheChipAndTheMovedSignals) {
  const port::GpioChoice plain = Choice("");
  EXPECT_TRUE(plain.Chip.empty());
  EXPECT_TRUE(std::all_of(plain.Lines.begin(), plain.Lines.end(), [](const std::string& l) { return l.empty(); }));

  EXPECT_EQ(Choice(":/dev/gpiochip4").Chip, "/dev/gpiochip4");
  EXPECT_EQ(Choice(":gpio-sim.0-node0").Chip, "gpio-sim.0-node0");

  const port::GpioChoice moved2 = Choice(":pinctrl-rp1,D0=12,stb=GPIO5,nAutoFd=13,SLIN=GPIO_GCLK,d7=2");
  EXPECT_EQ(moved2.Chip, "pinctrl-rp1");
  EXPECT_EQ(moved2.Lines[static_cast<std::size_t>(GpioSignal::D0)], "12");
  EXPECT_EQ(moved2.Lines[static_cast<std::size_t>(GpioSignal::Mode)], "GPIO5");
  EXPECT_EQ(moved2.Lines[static_cast<std::size_t>(GpioSignal::DataStrobe)], "13");
  EXPECT_EQ(moved2.Lines[static_cast<std::size_t>(GpioSignal::StateStrobe)], "GPIO_GCLK") << "line names keep case";
  EXPECT_EQ(moved2.Lines[static_cast<std::size_t>(GpioSignal::D7)], "2");
  EXPECT_TRUE(moved2.Lines[static_cast<std::size_t>(GpioSignal::AddressStrobe)].empty());

  const port::GpioChoice no_chip = Choice(":INIT=16");
  EXPECT_TRUE(no_chip.Chip.empty()) << "the header chip, with one signal moved";
  EXPECT_EQ(no_chip.Lines[static_cast<std::size_t>(GpioSignal::AddressStrobe)], "16");
}

TEST(GpioChoice, RefusesWhatIsNotAChipOrASignal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {":", "must follow gpio:"},
      {"x", "must follow gpio:"},
      {":chip,D8=3", "D8 is not a signal"},
      {":chip,D0", "\"D0\" is not SIGNAL=LINE"},
      {":chip,D0=", "must follow D0="},
      {":chip,D0=3,d0=4", "D0 is given twice"},
      {":chip,STB=3,nSTROBE=4", "nSTROBE is given twice"},
      {":,D0=3", "the chip after gpio: is empty"},
  };
  for (const auto& [value, words] : cases) {
    const Result<port::GpioChoice> choice = port::ParseGpioChoice(value);
    ASSERT_FALSE(choice) << value;
    EXPECT_NE(choice.Error().Reason.find(words), std::string::npos) << value << ": " << choice.Error().Reason;
  }
}

TEST(GpioChoice, IsAPortChoiceInAnyLetterCase) {
  for (const char* value : {"gpio", "GPIO:gpiochip0", "Gpio:/dev/gpiochip1,D0=5"}) {
    const Result<port::PortChoice> choice = port::ParsePortChoice(value);
    ASSERT_TRUE(choice) << value;
    EXPECT_EQ(choice->Device->Name(), "gpio") << value;
  }
  const Result<port::PortChoice> bad = port::ParsePortChoice("gpio:chip,Q=1");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.Error().Reason.find("Q is not a signal"), std::string::npos) << bad.Error().Reason;
}

TEST(GpioPort, TheRequestListsTheModeLineThenTheDataThenTheStrobesAtTheirRestLevels) {
  FakeGpio gpio = OnePi();
  Result<std::unique_ptr<port::GpioPort>> opened = port::GpioPort::Open(Choice(""), gpio);
  ASSERT_TRUE(opened) << Reason(opened);
  ASSERT_TRUE(gpio.Log.LastRequest);
  const GpioRequest& request = *gpio.Log.LastRequest;
  EXPECT_EQ(request.Offsets, (GpioOffsets{17, 20, 21, 22, 23, 24, 25, 26, 27, 4, 5, 6}));
  EXPECT_EQ(request.InitialHigh, 0xE00U) << "mode low (read mode), data low, the strobes high";
  EXPECT_EQ(request.PullUp, 0xE00U) << "the strobes pulled up, the rest down";
  EXPECT_EQ(request.Consumer, "emuload");
  EXPECT_EQ(gpio.Chips[0].Lines[17].Consumer, "emuload");
}

TEST(GpioPort, ControlWritesDriveTheConnectorLevelsOfTheParallelPort) {
  struct Case {
    std::uint8_t Register;
    bool Mode, DataStrobe, AddressStrobe, StateStrobe;  // connector levels
  };
  const std::vector<Case> cases = {
      {0x05, false, true, true, true},  {0x07, false, false, true, true}, {0x01, false, true, false, true},
      {0x0D, false, true, true, false}, {0x04, true, true, true, true},   {0x06, true, false, true, true},
      {0x00, true, true, false, true},  {0x0C, true, true, true, false},
  };
  for (const Case& c : cases) {
    const port::GpioLineBits bits = port::GpioBitsOf(link::PortRegister::Control, c.Register);
    EXPECT_EQ(bits.Mask, 0xE01U) << "the four control lines only";
    const std::uint64_t expected = (c.Mode ? 0x001U : 0) | (c.DataStrobe ? 0x200U : 0) |
                                   (c.AddressStrobe ? 0x400U : 0) | (c.StateStrobe ? 0x800U : 0);
    EXPECT_EQ(bits.Bits, expected) << "control " << int{c.Register};
  }
  const port::GpioLineBits data = port::GpioBitsOf(link::PortRegister::Data, 0xA5);
  EXPECT_EQ(data.Mask, 0x1FEU) << "the eight data lines only";
  EXPECT_EQ(data.Bits, 0xA5U << 1);
}

TEST(GpioPort, RefusesBeforeAnyLineIsDriven) {
  struct Case {
    std::string Name;
    std::function<void(FakeGpio&)> Machine;
    std::string Value;
    std::vector<std::string> Words;
    int ErrorNumber = 0;
  };
  const std::vector<Case> cases = {
      {"two header chips",
       [](FakeGpio& g) { g.Chips.push_back(PiChip("/dev/gpiochip5", "pinctrl-bcm2835")); },
       "",
       {"2 chips carry such a label", "/dev/gpiochip0, /dev/gpiochip5", "-port=gpio:/dev/gpiochip0"}},
      {"two chips with the label",
       [](FakeGpio& g) { g.Chips.push_back(PiChip("/dev/gpiochip3", "pinctrl-bcm2711")); },
       ":pinctrl-bcm2711",
       {"pinctrl-bcm2711: 2 chips carry this label (/dev/gpiochip0, /dev/gpiochip3)"}},
      {"no header chip",
       [](FakeGpio& g) { g.Chips[0].Label = "INT34C5:00"; },
       "",
       {"the Raspberry Pi's header chip (pinctrl-bcm2835, pinctrl-bcm2711, pinctrl-rp1): no such GPIO chip",
        "emuload -ports"},
       ENODEV},
      {"a label nobody carries", [](FakeGpio&) {}, ":gpio-sim", {"gpio-sim: no such GPIO chip"}, ENODEV},
      {"a line name two lines carry",
       [](FakeGpio& g) { g.Chips[0].Lines[30].Name = "GPIO5"; },
       ":INIT=GPIO5",
       {"nINIT=GPIO5: lines 5 and 30 both carry the name GPIO5"}},
      {"two signals on one line", [](FakeGpio&) {}, ":D0=4", {"D0 and nAUTOFD are both on line 4"}},
      {"an offset past the last line",
       [](FakeGpio&) {},
       ":gpiochip0,D3=58",
       {"D3=58: the chip has lines 0 to 57 only"}},
      {"a name no line carries", [](FakeGpio&) {}, ":D3=GPIO99", {"D3=GPIO99: no line of the chip is named GPIO99"}},
      {"too few lines",
       [](FakeGpio& g) { g.Chips[0].Lines.resize(24); },
       "",
       {"the chip has 24 lines, too few for the default wiring, which puts D4 on line 24", "move it with D4=LINE"}},
      {"a busy line",
       [](FakeGpio& g) {
         g.Chips[0].Lines[25].Used = true;
         g.Chips[0].Lines[25].Consumer = "sysfs";
       },
       "",
       {"/dev/gpiochip0 (pinctrl-bcm2711): line 25 (GPIO25), for D5, is held by \"sysfs\""},
       EBUSY},
      {"a line a driver holds",
       [](FakeGpio& g) { g.Chips[0].Lines[4].Used = true; },
       ":/dev/gpiochip0",
       {"line 4 (GPIO4), for nAUTOFD, is held by another program or a driver"},
       EBUSY},
      {"a chip this user may not open",
       [](FakeGpio& g) { g.Chips[0].OpenError = EACCES; },
       ":/dev/gpiochip0",
       {"/dev/gpiochip0: Permission denied", "60-emuload-gpio.rules", "plugdev"},
       EACCES},
      {"header chips this user may not read",
       [](FakeGpio& g) { g.Chips[0].OpenError = EACCES; },
       "",
       {"no such GPIO chip; /dev/gpiochip0: Permission denied", "60-emuload-gpio.rules"},
       EACCES},
  };
  for (const Case& c : cases) {
    FakeGpio gpio = OnePi();
    c.Machine(gpio);
    bool moved = false;
    gpio.Pins.OnChange = [&moved] { moved = true; };
    const Result<std::unique_ptr<port::GpioPort>> opened = port::GpioPort::Open(Choice(c.Value), gpio);
    ASSERT_FALSE(opened) << c.Name;
    for (const std::string& words : c.Words) {
      EXPECT_NE(opened.Error().Reason.find(words), std::string::npos) << c.Name << ": " << opened.Error().Reason;
    }
    if (c.ErrorNumber != 0) {
      EXPECT_EQ(opened.Error().ErrorNumber, c.ErrorNumber) << c.Name;
    }
    EXPECT_EQ(gpio.Log.Requests, 0) << c.Name;
    EXPECT_FALSE(moved) << c.Name;
  }
}

TEST(GpioPort, MovesSignalsByOffsetOrByName) {
  FakeGpio gpio = OnePi();
  const Result<std::unique_ptr<port::GpioPort>> opened =
      port::GpioPort::Open(Choice(":gpiochip0,D0=12,nSTROBE=SPI_CE0_N,INIT=GPIO13"), gpio);
  ASSERT_TRUE(opened) << Reason(opened);
  EXPECT_EQ((*opened)->wiring().Offsets, (GpioOffsets{8, 12, 21, 22, 23, 24, 25, 26, 27, 4, 13, 6}));
  EXPECT_EQ((*opened)->wiring().Node, "/dev/gpiochip0");
}

TEST(GpioPort, FindsTheHeaderChipByEachLabelAndAnyChipByPathNameOrLabel) {
  for (const char* label : {"pinctrl-bcm2835", "pinctrl-bcm2711", "pinctrl-rp1"}) {
    FakeGpio gpio;
    gpio.Chips.push_back(PiChip("/dev/gpiochip0", "gpio-sim.0-node0", 32));
    gpio.Chips.push_back(PiChip("/dev/gpiochip4", label, 54));
    const Result<std::unique_ptr<port::GpioPort>> opened = port::GpioPort::Open(Choice(""), gpio);
    ASSERT_TRUE(opened) << label << ": " << Reason(opened);
    EXPECT_EQ((*opened)->wiring().Node, "/dev/gpiochip4") << label;
  }
  for (const char* value : {":/dev/gpiochip0", ":gpiochip0", ":gpio-sim.0-node0"}) {
    FakeGpio gpio;
    gpio.Chips.push_back(PiChip("/dev/gpiochip0", "gpio-sim.0-node0", 32));
    gpio.Chips.push_back(PiChip("/dev/gpiochip4", "pinctrl-bcm2835", 54));
    const Result<std::unique_ptr<port::GpioPort>> opened = port::GpioPort::Open(Choice(value), gpio);
    ASSERT_TRUE(opened) << value << ": " << Reason(opened);
    EXPECT_EQ((*opened)->wiring().Node, "/dev/gpiochip0") << value;
  }
}

// ---- Whole runs on the fake pin controller, judged by the board model.

/// The board model on the pin controller's lines: it sees every state the
/// lines pass through, and counts the control states outside the protocol's
/// eight once the link is open.
struct Judge {
  Judge(PinLevels& pins, const GpioOffsets& wiring) : Pins(pins), Wiring(wiring) {
    pins.OnChange = [this] { Look(); };
  }
  [[nodiscard]] bool Level(GpioSignal signal) const { return Pins.High.at(Wiring[static_cast<std::size_t>(signal)]); }
  [[nodiscard]] std::uint8_t DataLines() const {
    std::uint8_t data = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      data |= Level(static_cast<GpioSignal>(static_cast<unsigned>(GpioSignal::D0) + bit)) ? (1U << bit) : 0U;
    }
    return data;
  }
  [[nodiscard]] link::ControlLines Lines() const {
    return {Level(GpioSignal::Mode), Level(GpioSignal::DataStrobe), Level(GpioSignal::AddressStrobe),
            Level(GpioSignal::StateStrobe)};
  }
  void Look() {
    const link::ControlLines lines = Lines();
    Board.DriveLines(DataLines(), lines);
    ++Steps;
    StepsInProgrammingMode += Board.programming_mode() ? 1 : 0;
    if (!Open) {
      return;
    }
    const bool valid =
        std::any_of(link::control::kValidValues.begin(), link::control::kValidValues.end(), [&lines](std::uint8_t v) {
          const link::ControlLines ok = link::ConnectorLevels(v);
          return ok.nStrobe == lines.nStrobe && ok.nAutoFd == lines.nAutoFd && ok.nInit == lines.nInit &&
                 ok.nSelectIn == lines.nSelectIn;
        });
    BadStates += valid ? 0 : 1;
  }
  PinLevels& Pins;
  GpioOffsets Wiring;
  board::SimBoard Board;
  bool Open = false;
  int BadStates = 0;
  /// The states seen, and those of them with the board in programming mode.
  int Steps = 0;
  int StepsInProgrammingMode = 0;
};

/// Every write goes to the simulated board as the parallel port shows it
/// and to the GPIO port, and the two boards' latches are compared after
/// each write.
class TeePort final : public link::Port, public link::PortSource {
 public:
  TeePort(link::Port& gpio, Judge& judge) : gpio_(gpio), judge_(judge) {}
  void Write(link::PortRegister reg, std::uint8_t value) override {
    ++Writes;
    Direct.Write(reg, value);
    gpio_.Write(reg, value);
    const board::SimBoard& b = judge_.Board;
    if (b.data_latch() != Direct.data_latch() || b.address_latch() != Direct.address_latch() ||
        b.state_latch() != Direct.state_latch() || b.programming_mode() != Direct.programming_mode() ||
        b.data_lines() != Direct.data_lines()) {
      ++Disagreements;
    }
  }
  Result<link::Port*> OpenPort() override { return static_cast<link::Port*>(this); }
  board::SimBoard Direct;
  long Writes = 0;
  long Disagreements = 0;

 private:
  link::Port& gpio_;
  Judge& judge_;
};

struct Wiring {
  const char* Name;
  std::string Value;  ///< the port value after "gpio"
  GpioOffsets Offsets;
};

/// The default wiring and one in reverse order, where the pin controller's
/// ascending offsets run against the signals' order.
std::vector<Wiring> Wirings() {
  return {{"default", "", port::kDefaultGpioWiring},
          {"reversed", ":nSTROBE=6,D0=5,D1=4,D2=27,D3=26,D4=25,D5=24,D6=23,D7=22,AFD=21,INIT=20,SLIN=17",
           GpioOffsets{6, 5, 4, 27, 26, 25, 24, 23, 22, 21, 20, 17}}};
}

/// The lines of `judge` at their rest levels: read mode, data low, strobes high.
void ExpectAtRest(const Judge& judge, const std::string& what) {
  const link::ControlLines lines = judge.Lines();
  EXPECT_FALSE(lines.nStrobe) << what;
  EXPECT_TRUE(lines.nAutoFd && lines.nInit && lines.nSelectIn) << what;
  EXPECT_EQ(judge.DataLines(), 0) << what;
}

std::vector<std::uint8_t> CountingImage() {
  std::vector<std::uint8_t> image(link::kMemorySize);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  }
  return image;
}

TEST(GpioPort, WholeRunsOnAPinControllerThatSetsOneLineAtATimeMatchTheParallelPort) {
  struct Run {
    std::vector<std::string> Args;
    int Keys = 0;
  };
  const std::vector<Run> runs = {
      {{"image.bin", "-nosound"}}, {{"image.bin", "-slow", "-nosound"}}, {{"-reset"}}, {{"-test"}, 24}};
  const std::vector<std::uint8_t> image = CountingImage();
  for (const Wiring& wiring : Wirings()) {
    for (const Run& run : runs) {
      const std::string what = std::string(wiring.Name) + " " + run.Args[0] + (run.Args.size() > 2 ? " -slow" : "");
      FakeGpio gpio = OnePi();
      // Before the request the lines stand opposite to their rest levels.
      for (std::size_t i = 0; i < kGpioSignals; ++i) {
        gpio.Pins.High.at(wiring.Offsets[i]) = !port::GpioRestsHigh(static_cast<GpioSignal>(i));
      }
      Judge judge(gpio.Pins, wiring.Offsets);
      judge.Look();
      judge.Board.memory().fill(0x5A);  // so that a store of erased bytes shows
      Result<std::unique_ptr<port::GpioPort>> opened = port::GpioPort::Open(Choice(wiring.Value), gpio);
      ASSERT_TRUE(opened) << what << ": " << Reason(opened);
      EXPECT_EQ((*opened)->wiring().Offsets, wiring.Offsets) << what;
      ExpectAtRest(judge, what + ", after the request");
      EXPECT_TRUE(std::all_of(judge.Board.memory().begin(), judge.Board.memory().end(),
                              [](std::uint8_t b) { return b == 0x5A; }))
          << what << ": the request stored nothing";
      EXPECT_EQ(judge.Board.state_latch() & link::state::kWriteEnable, 0) << what;
      judge.Board.memory().fill(0xFF);
      judge.Open = true;

      TeePort tee(**opened, judge);
      FakePlatform platform(run.Args);
      platform.Files.Contents = image;
      platform.Keyboard.Keys = {static_cast<std::size_t>(run.Keys), platform::KeyResult::Key};
      app::RunState state(platform.Services, tee);
      EXPECT_EQ(app::RunProgram(platform.Services, app::ReadCommandLine(platform.Args), state), 0) << what;

      EXPECT_GT(tee.Writes, 10) << what;
      EXPECT_EQ(gpio.Log.SetValuesCalls, tee.Writes) << what << ": one set-values call per port write";
      EXPECT_EQ(tee.Disagreements, 0) << what;
      EXPECT_EQ(judge.BadStates, 0) << what;
      EXPECT_EQ(judge.Board.violations().Total(), 0U) << what;
      EXPECT_EQ(judge.Board.memory(), tee.Direct.memory()) << what;
      if (run.Args[0] == "image.bin") {
        EXPECT_TRUE(std::equal(image.begin(), image.end(), judge.Board.memory().begin())) << what;
      }

      // The release: each line falls back to its pull, in request order.
      judge.Open = false;
      const board::Memory before = judge.Board.memory();
      opened->reset();
      EXPECT_EQ(gpio.Log.Releases, 1) << what;
      ExpectAtRest(judge, what + ", after the release");
      EXPECT_EQ(judge.Board.memory(), before) << what << ": the release stored nothing";
    }
  }
}

TEST(GpioPort, AfterABreakInProgrammingModeTheReleaseLeavesTheBoardInReadModeAtRest) {
  for (const Wiring& wiring : Wirings()) {
    FakeGpio gpio = OnePi();
    Judge judge(gpio.Pins, wiring.Offsets);
    Result<std::unique_ptr<port::GpioPort>> opened = port::GpioPort::Open(Choice(wiring.Value), gpio);
    ASSERT_TRUE(opened) << wiring.Name;
    judge.Open = true;
    // Mid-store: programming mode, an address on the data lines, the state
    // strobe low, as a break between two writes can leave it.
    (*opened)->Write(link::PortRegister::Control, link::control::kProgramRest);
    (*opened)->Write(link::PortRegister::Data, 0xE5);
    (*opened)->Write(link::PortRegister::Control, link::control::kProgramState);
    EXPECT_TRUE(judge.Board.programming_mode()) << wiring.Name;
    judge.Open = false;
    const board::Memory before = judge.Board.memory();
    opened->reset();
    ExpectAtRest(judge, wiring.Name);
    EXPECT_FALSE(judge.Board.programming_mode()) << wiring.Name;
    EXPECT_EQ(judge.Board.memory(), before) << wiring.Name << ": nothing stored on the way";
  }
}

/// A break mid-pass on the GPIO header says so in the header's words: the
/// lines fall back to read mode when emuload lets them go, and the board
/// holds the image from the top down to the dot where the pass stopped.
TEST(GpioPort, ABreakMidPassSaysTheLinesFallBackToReadMode) {
  FakeGpio gpio = OnePi();
  Result<std::unique_ptr<port::GpioPort>> opened = port::GpioPort::Open(Choice(""), gpio);
  ASSERT_TRUE(opened) << Reason(opened);
  FakePlatform platform({"image.bin", "-nosound"});
  platform.Files.Contents = CountingImage();
  platform.Console.OnWrite = [&platform](const std::string& out) {
    const std::size_t line = out.find("8K programming");
    if (line != std::string::npos && out.size() - line == std::string("8K programming..").size()) {
      platform.Break.Raised = true;
    }
  };
  /// The header's port, opened as a run opens its port.
  struct HeaderSource final : link::PortSource {
    explicit HeaderSource(link::Port& port) : Header(port) {}
    Result<link::Port*> OpenPort() override { return &Header; }
    link::Port& Header;
  } source(**opened);
  app::RunState state(platform.Services, source);
  EXPECT_EQ(app::RunProgram(platform.Services, app::ReadCommandLine(platform.Args), state), 255);
  EXPECT_EQ(platform.Console.Err,
            std::vector<std::string>{"stopped at 0x1EE1: the board holds the image from 0x1FFF down to 0x1EE1, below "
                                     "that what it held before, and its lines fall back to read mode, so the target "
                                     "runs on that; a new run programs it whole"});
}

/// The 12 lines of a request, as a mask.
constexpr std::uint64_t kAllLines = (std::uint64_t{1} << kGpioSignals) - 1;

/// `request` with its lines in the reverse order (the strobes first, the
/// mode line last), each keeping its initial level and its pull.
GpioRequest InReverseOrder(GpioRequest request) {
  std::reverse(request.Offsets.begin(), request.Offsets.end());
  std::uint64_t high = 0;
  std::uint64_t pulls = 0;
  for (std::size_t i = 0; i < kGpioSignals; ++i) {
    high |= ((request.InitialHigh >> i) & 1U) << (kGpioSignals - 1 - i);
    pulls |= ((request.PullUp >> i) & 1U) << (kGpioSignals - 1 - i);
  }
  request.InitialHigh = high;
  request.PullUp = pulls;
  return request;
}

TEST(GpioPort, AReleaseFromLevelsOppositeToRestLetsEachLineFallWithoutAStore) {
  // Every line away from its rest level when the request is freed: the
  // mode line high (programming mode), the data lines high and all three
  // strobes low at once, which no run writes.
  constexpr std::uint8_t kEveryStrobeLowInProgrammingMode = link::control::kDataStrobe | link::control::kStateStrobe;
  constexpr std::uint8_t kEveryDataLineHigh = 0xFF;
  for (const Wiring& wiring : Wirings()) {
    FakeGpio gpio = OnePi();
    Judge judge(gpio.Pins, wiring.Offsets);
    Result<std::unique_ptr<port::GpioPort>> opened = port::GpioPort::Open(Choice(wiring.Value), gpio);
    ASSERT_TRUE(opened) << wiring.Name << ": " << Reason(opened);
    (*opened)->Write(link::PortRegister::Data, kEveryDataLineHigh);
    (*opened)->Write(link::PortRegister::Control, kEveryStrobeLowInProgrammingMode);
    for (std::size_t i = 0; i < kGpioSignals; ++i) {
      const auto signal = static_cast<GpioSignal>(i);
      ASSERT_EQ(gpio.Pins.High.at(wiring.Offsets[i]), !port::GpioRestsHigh(signal))
          << wiring.Name << ": " << port::GpioSignalName(signal) << " stands opposite to its rest level";
    }
    ASSERT_TRUE(judge.Board.programming_mode()) << wiring.Name;
    judge.Board.memory().fill(0x5A);  // so that a store of any latch shows
    const board::Memory before = judge.Board.memory();
    const int steps_before = judge.Steps;
    const int programming_before = judge.StepsInProgrammingMode;

    opened->reset();
    EXPECT_EQ(judge.Steps - steps_before, static_cast<int>(kGpioSignals))
        << wiring.Name << ": the board saw each of the 12 lines fall on its own";
    EXPECT_EQ(judge.StepsInProgrammingMode, programming_before)
        << wiring.Name << ": the mode line falls first, so no strobe rises in programming mode";
    ExpectAtRest(judge, wiring.Name + std::string(", after the release"));
    EXPECT_FALSE(judge.Board.programming_mode()) << wiring.Name;
    EXPECT_EQ(judge.Board.memory(), before) << wiring.Name << ": the release stored nothing";
    EXPECT_EQ(judge.Board.violations().StoreInReadMode, 0U) << wiring.Name << ": no write cycle in read mode";
    EXPECT_EQ(judge.Board.state_latch() & link::state::kWriteEnable, 0) << wiring.Name;
  }
}

TEST(GpioPort, TheJudgeSeesARequestInTheWrongOrderStoreAByte) {
  // The board model is not blind: strobes driven before the mode line,
  // from the opposite levels, store the data lines in programming mode.
  FakeGpio gpio = OnePi();
  for (std::size_t i = 0; i < kGpioSignals; ++i) {
    gpio.Pins.High.at(port::kDefaultGpioWiring[i]) = !port::GpioRestsHigh(static_cast<GpioSignal>(i));
  }
  Judge judge(gpio.Pins, port::kDefaultGpioWiring);
  judge.Look();
  judge.Board.memory().fill(0x5A);
  const GpioRequest wrong = InReverseOrder(port::GpioRequestFor(port::kDefaultGpioWiring));
  Result<std::unique_ptr<GpioChip>> chip = gpio.OpenChip("/dev/gpiochip0");
  ASSERT_TRUE(chip);
  const Result<std::unique_ptr<GpioLines>> lines = (*chip)->Request(wrong);
  ASSERT_TRUE(lines);
  EXPECT_TRUE(
      std::any_of(judge.Board.memory().begin(), judge.Board.memory().end(), [](std::uint8_t b) { return b != 0x5A; }));
}

TEST(GpioPort, TheJudgeSeesAReleaseInTheWrongOrderStoreAByte) {
  // Nor is it blind to the release: from the opposite levels, strobes freed
  // before the mode line complete a write cycle in programming mode.
  FakeGpio gpio = OnePi();
  Judge judge(gpio.Pins, port::kDefaultGpioWiring);
  const GpioRequest wrong = InReverseOrder(port::GpioRequestFor(port::kDefaultGpioWiring));
  Result<std::unique_ptr<GpioChip>> chip = gpio.OpenChip("/dev/gpiochip0");
  ASSERT_TRUE(chip);
  Result<std::unique_ptr<GpioLines>> lines = (*chip)->Request(wrong);
  ASSERT_TRUE(lines);
  // Each line pulled up is driven low and each pulled down driven high.
  ASSERT_EQ((*lines)->SetValues(~wrong.PullUp & kAllLines, kAllLines), 0);
  ASSERT_TRUE(judge.Board.programming_mode());
  judge.Board.memory().fill(0x5A);
  lines->reset();
  ExpectAtRest(judge, "after the release in the wrong order");
  EXPECT_TRUE(
      std::any_of(judge.Board.memory().begin(), judge.Board.memory().end(), [](std::uint8_t b) { return b != 0x5A; }));
}

TEST(GpioPorts, ListsEachChipWithTheValueThatOpensItAndWhetherTheDefaultLinesAreFree) {
  FakeGpio gpio;
  gpio.Chips.push_back(PiChip("/dev/gpiochip0", "pinctrl-bcm2711", 58));
  gpio.Chips.push_back(PiChip("/dev/gpiochip1", "raspberrypi-exp-gpio", 8));
  gpio.Chips.push_back(PiChip("/dev/gpiochip2", "gpio-sim", 32));
  gpio.Chips.push_back(PiChip("/dev/gpiochip3", "gpio-sim", 32));
  gpio.Chips.push_back(PiChip("/dev/gpiochip4", "locked", 32));
  gpio.Chips[2].Lines[20].Used = true;
  gpio.Chips[2].Lines[20].Consumer = "ledtrig";
  gpio.Chips[2].Lines[4].Used = true;
  gpio.Chips[4].OpenError = EACCES;
  const std::vector<port::PortEntry> entries = port::ListGpioPorts(gpio);
  ASSERT_EQ(entries.size(), 5U);
  EXPECT_EQ(entries[0], (port::PortEntry{"gpio:pinctrl-bcm2711",
                                         "gpio",
                                         "GPIO chip gpiochip0 \"pinctrl-bcm2711\", 58 lines (the Raspberry Pi's "
                                         "header), default lines free",
                                         true,
                                         {}}));
  EXPECT_EQ(entries[1].Value, "gpio:raspberrypi-exp-gpio");
  EXPECT_FALSE(entries[1].MayOpen);
  EXPECT_NE(entries[1].Description.find("8 lines, too few lines for the default wiring"), std::string::npos);
  EXPECT_EQ(entries[2].Value, "gpio:/dev/gpiochip2") << "a label two chips carry is not a value";
  EXPECT_NE(entries[2].Description.find("default lines held: 20 by \"ledtrig\", 4"), std::string::npos)
      << entries[2].Description;
  EXPECT_FALSE(entries[2].MayOpen);
  EXPECT_EQ(entries[3].Value, "gpio:/dev/gpiochip3");
  EXPECT_TRUE(entries[3].MayOpen);
  EXPECT_EQ(entries[4].Value, "gpio:/dev/gpiochip4");
  EXPECT_FALSE(entries[4].MayOpen);
  EXPECT_NE(entries[4].Fix.find("60-emuload-gpio.rules"), std::string::npos);
}

TEST(GpioPorts, StandInTheTableListBeforeTheSimulatedBoard) {
  FakeGpio gpio = OnePi();
  port::DeviceTable table;
  table.Devices.push_back(port::MakeSimDevice(port::Machine{}));
  table.Devices.push_back(port::MakeGpioDevice({.Gpio = gpio}));
  std::vector<std::string> values;
  for (const port::PortEntry& entry : port::ListPorts(table)) {
    values.push_back(entry.Value);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"gpio:pinctrl-bcm2711", "sim", "sim:FILE"}));
}

TEST(GpioPorts, TheBuiltInTableHasTheGpioDeviceWithItsUsageAndWords) {
  const port::DeviceTable& table = port::TheDevices();
  const auto found = std::find_if(table.Devices.begin(), table.Devices.end(),
                                  [](const std::unique_ptr<port::PortDevice>& d) { return d->Name() == "gpio"; });
  ASSERT_NE(found, table.Devices.end());
  EXPECT_EQ((*found)->Noun(), "GPIO chip");
  EXPECT_EQ((*found)->Completion().Words, (std::vector<std::string>{"gpio", "gpio:"}));
  EXPECT_EQ((*found)->Usage().Forms, "gpio, gpio:CHIP[,SIGNAL=LINE...]");
}

}  // namespace
}  // namespace emuload::testing
