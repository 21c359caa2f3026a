// The Arduino's serial port over a fake line with a model of the firmware:
// the handshake and its refusals, a whole pass through the link as the
// stream carries it, the credits, the marks, holds on the firmware's timer,
// and the ends of a run that fails.
#include "port/serial_port.h"

#include <gtest/gtest.h>

#include <random>

#include "emuload_wire.h"
#include "fake_serial_line.h"
#include "fakes.h"
#include "link/link.h"
#include "platform/program_end.h"
#include "port/wire_encoder.h"

namespace emuload::testing {
namespace {

using Kind = port::WireStep::Kind;

/// The port's line, which the port owns, over a fake that the test keeps,
/// so the fake outlives the port.
class BorrowedLine final : public port::SerialLine {
 public:
  // The reference is not owned, so the fake must live longer than this object and than the port
  // that holds it.
  explicit BorrowedLine(FakeSerialLine& line) : line_(line) {}
  Status Send(std::span<const std::uint8_t> bytes) override { return line_.Send(bytes); }
  Status Receive(std::vector<std::uint8_t>& into, std::uint64_t timeout_ns) override {
    return line_.Receive(into, timeout_ns);
  }
  void DropUnsent() override { line_.DropUnsent(); }
  std::uint64_t NowNs() override { return line_.NowNs(); }

 private:
  FakeSerialLine& line_;
};

// Member order matters here: members are destroyed in reverse, so Port goes before Owned and its
// last bytes still have a fake line to land on. Line is a plain pointer into Owned and stays valid
// when a test resets Port.
struct Opened {
  std::unique_ptr<FakeSerialLine> Owned;
  FakeSerialLine* Line = nullptr;
  std::unique_ptr<port::SerialPort> Port;
  int Notices = 0;
  // A Result needs a content from the start, so this holds an empty failure until OpenOver assigns
  // the real outcome.
  Result<std::unique_ptr<port::SerialPort>> Outcome = Failure{""};
};

// Opens a port over the given fake and keeps whatever came of it. On failure Port stays null and
// the reason is left in Outcome for the test to read.
Opened OpenOver(std::unique_ptr<FakeSerialLine> line) {
  Opened opened;
  opened.Owned = std::move(line);
  opened.Line = opened.Owned.get();
  opened.Outcome = port::SerialPort::Open(std::make_unique<BorrowedLine>(*opened.Line), "serial:/dev/ttyACM0",
                                          "/dev/ttyACM0", [&opened] { ++opened.Notices; });
  if (opened.Outcome) {
    // This moves the pointer out but leaves Outcome a success, so tests can still check it for
    // true. The port itself must be reached through Port from here on.
    opened.Port = std::move(*opened.Outcome);
  }
  return opened;
}

/// The steps that a port of the link writes, as the stream carries them.
std::vector<port::WireStep> StepsOf(const std::vector<PortWrite>& writes) {
  std::vector<port::WireStep> steps;
  steps.reserve(writes.size());
  for (const PortWrite& write : writes) {
    // A write to a register other than Data counts as Control, which is enough to compare with the
    // two kinds of write on the wire.
    steps.push_back({write.Reg == link::PortRegister::Data ? Kind::Data : Kind::Control, write.Value});
  }
  return steps;
}

// Works on its own copy, so the caller's list stays whole. Marks belong to the synchronising and
// have no counterpart among the writes of a recording port.
std::vector<port::WireStep> WithoutMarks(std::vector<port::WireStep> steps) {
  std::erase_if(steps, [](const port::WireStep& step) { return step.What == Kind::Mark; });
  return steps;
}

TEST(SerialPortHandshake, FindsTheFirmwareAndAsksAgainAfterAHello) {
  auto line = std::make_unique<FakeSerialLine>();
  line->HelloAtStart = true;
  Opened opened = OpenOver(std::move(line));
  ASSERT_TRUE(opened.Outcome) << opened.Outcome.Error().Reason;
  const std::vector<std::uint8_t> query = {EW_SYNC, EW_QUERY_1, EW_QUERY_2, EW_QUERY_3};
  // The first query may have met a bootloader; after a hello the firmware is asked once more.
  std::vector<std::uint8_t> twice = query;
  twice.insert(twice.end(), query.begin(), query.end());
  EXPECT_EQ(opened.Line->Sent, twice);
  EXPECT_EQ(opened.Notices, 0);
  for (std::uint8_t byte : opened.Line->Sent) {
    // Nothing an STK500 bootloader takes as a command (all are ASCII letters and digits).
    EXPECT_TRUE(byte >= 0x80) << int{byte};
  }
}

// Runs the handshake against three lines that give no valid hello and expects the same refusal
// with a different explanation for each. The fake keeps its own time in Now, so the five seconds
// can be checked in nanoseconds.
TEST(SerialPortHandshake, RefusesALineWithoutTheFirmwareAfterFiveSecondsSayingWhatCameBack) {
  struct Case {
    FakeSerialLine::Kind Kind;
    const char* Says;
  };
  for (const Case& c : {Case{FakeSerialLine::Kind::Silent, "nothing came back"},
                        Case{FakeSerialLine::Kind::Echo, "the line echoes what it is sent"},
                        Case{FakeSerialLine::Kind::Junk, "what came back is no hello of emuload's firmware"}}) {
    Opened opened = OpenOver(std::make_unique<FakeSerialLine>(c.Kind));
    ASSERT_FALSE(opened.Outcome);
    const std::string& reason = opened.Outcome.Error().Reason;
    EXPECT_NE(reason.find("serial:/dev/ttyACM0: no emuload firmware answered within 5 s"), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.Says), std::string::npos) << reason;
    EXPECT_NE(reason.find("avrdude -c arduino -p m328p -P /dev/ttyACM0 -b 115200 -U flash:w:"), std::string::npos)
        << reason;
    EXPECT_EQ(opened.Notices, 1) << "the wait is told once, after 1 s";
    EXPECT_GE(opened.Line->Now, port::kFirmwareWaitNs);
    // The wait may overshoot by less than 100 ms, so with the 5 s limit the fake's clock must stop
    // before 5.1 s.
    EXPECT_LT(opened.Line->Now, port::kFirmwareWaitNs + 100'000'000);
  }
}

TEST(SerialPortHandshake, RefusesAFirmwareOfAnotherProtocolWithTheCommandThatFlashesThisOne) {
  Opened opened = OpenOver(std::make_unique<FakeSerialLine>(FakeSerialLine::Kind::OtherProtocol));
  ASSERT_FALSE(opened.Outcome);
  const std::string& reason = opened.Outcome.Error().Reason;
  EXPECT_NE(reason.find("firmware is version 9.1 with protocol 2, and this emuload speaks protocol 1"),
            std::string::npos)
      << reason;
  EXPECT_NE(reason.find("avrdude"), std::string::npos) << reason;
}

/// A link whose port is the serial port over a fake firmware.
class SerialPortPass : public ::testing::Test {
 protected:
  // Hands the link a port that the fixture has already opened. It does not own the port, so the
  // fixture's Opened has to keep it alive while the link is in use.
  class Source final : public link::PortSource {
   public:
    explicit Source(link::Port* port) : port_(port) {}
    Result<link::Port*> OpenPort() override { return port_; }

   private:
    link::Port* port_;
  };

  void SetUp() override {
    opened = OpenOver(std::make_unique<FakeSerialLine>());
    ASSERT_TRUE(opened.Outcome);
    line = opened.Line;
    line->TakenPerLook = 300;
    flags.Verbose = false;
  }

  /// The programming pass as the link writes it, on `link`.
  static void Pass(link::Link& link, std::vector<int>* dots = nullptr) {
    // A failed ASSERT returns from this function and not from the calling test, so the caller goes
    // on with its own checks.
    ASSERT_TRUE(link.OpenLink());
    link.ToggleMode();
    // The fixed seed makes two calls of Pass write the same 8192 values, which is what lets the
    // carried stream be compared with the one from the recording port.
    std::mt19937 random(7);
    for (int address = 8191; address >= 0; --address) {
      link.SetData(static_cast<std::uint8_t>(random()));
      link.SetAddress(static_cast<std::uint16_t>(address));
      link.WriteCycle();
      // The multiples of 255 from 8160 (32 * 255) down to 0 give 33 dots in a pass. Without a dots
      // vector no SyncThen is made, so the pass has just the closing Sync.
      if (address % 255 == 0 && dots != nullptr) {
        link.SyncThen([dots, address] { dots->push_back(address); });
      }
    }
    link.Wait(10);
    link.ToggleMode();
    link.Sync();
  }

  /// The same pass's writes on a recording port.
  std::vector<port::WireStep> Expected(bool slow) {
    // These locals hide the fixture's members of the same name. The reference pass thus runs on a
    // clock of its own and adds no waits to the fixture's clock, which a test expects to find
    // untouched.
    FakePlatform platform;
    link::LinkFlags flags;
    flags.Verbose = false;
    flags.SlowMode = slow;
    RecordingPort recording;
    link::Link link(platform.Clock, platform.Services, flags, recording);
    Pass(link);
    return StepsOf(recording.Writes);
  }

  Opened opened;
  // Points into opened.Owned, so it can still be read after opened.Port has been reset.
  FakeSerialLine* line = nullptr;
  FakePlatform platform;
  link::LinkFlags flags;
};

TEST_F(SerialPortPass, CarriesAFastPassWriteForWriteInAboutThreeBytesAStoreWithinItsCredits) {
  Source source(opened.Port.get());
  link::Link link(platform.Clock, platform.Services, flags, source);
  std::vector<int> dots;
  Pass(link, &dots);
  std::vector<port::WireStep> carried = line->Steps();
  std::vector<port::WireStep> holds;
  // Takes the stream apart: holds are moved to their own list, marks are dropped, and what remains
  // are the writes in the order they were carried.
  std::erase_if(carried, [&](const port::WireStep& step) {
    if (step.What == Kind::Hold) {
      holds.push_back(step);
      return true;
    }
    return step.What == Kind::Mark;
  });
  EXPECT_EQ(carried, WithoutMarks(Expected(false)));
  EXPECT_EQ(holds, (std::vector<port::WireStep>{{Kind::Hold, 10}}));
  EXPECT_EQ(line->Overflows, 0U) << "never beyond the credits";
  // The bound is 8192 * 3 + 600 = 25176 bytes for the whole pass, so a coding that needs a fourth
  // byte for each store would fail here.
  EXPECT_LT(opened.Port->BytesSent(), 8192U * 3 + 600);
  std::vector<int> want;
  for (int address = 8160; address >= 0; address -= 255) {
    want.push_back(address);
  }
  EXPECT_EQ(dots, want) << "each dot once its writes were carried out, in order";
  EXPECT_EQ(platform.Clock.Waits.size(), 0U) << "the holds are the firmware's";
  // The 10 ms of the pass's Wait(10) show up on the port's clock as 10,000,000 ns, although the
  // platform's clock never waited.
  EXPECT_EQ(opened.Port->NowNs(), 10'000'000U);
}

TEST_F(SerialPortPass, CarriesASlowPassWithEveryHoldInTheStream) {
  flags.SlowMode = true;
  Source source(opened.Port.get());
  link::Link link(platform.Clock, platform.Services, flags, source);
  Pass(link);
  std::vector<port::WireStep> carried = WithoutMarks(line->Steps());
  std::size_t holds = 0;
  for (const port::WireStep& step : carried) {
    if (step.What == Kind::Hold) {
      // Counts the holds of value 1. The pass's closing Wait(10) is a hold of 10 and adds nothing,
      // so the expected total is 57344 + 3 = 57347.
      holds += step.Value == 1 ? 1 : 0;
    }
  }
  EXPECT_EQ(holds, 8192U * 7 + 1 + 2) << "each pulse's, the opening's latch's and each mode switch's";
  // The recording port lists writes alone, so the holds have to go before the two lists can be
  // equal.
  std::erase_if(carried, [](const port::WireStep& step) { return step.What == Kind::Hold; });
  EXPECT_EQ(carried, Expected(true));
  EXPECT_EQ(line->Overflows, 0U);
  EXPECT_LT(opened.Port->BytesSent(), 8192U * 3 + 800);
}

TEST_F(SerialPortPass, AFaultOfTheFirmwareEndsTheRunAndItsEndSendsNothingMoreButTheSync) {
  line->FaultAfter = 500;
  Source source(opened.Port.get());
  link::Link link(platform.Clock, platform.Services, flags, source);
  try {
    Pass(link);
    FAIL() << "the fault ends the run";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.Code, platform::kFailureExitCode);
    EXPECT_EQ(end.Message, "Arduino serial:/dev/ttyACM0: the Arduino lost a byte of the stream (its UART overran)");
  }
  // The length is taken before the port is destroyed, so that the one byte its destructor sends
  // can be told from what the run had sent.
  const std::size_t sent = line->Sent.size();
  opened.Port.reset();
  ASSERT_EQ(line->Sent.size(), sent + 1);
  EXPECT_EQ(line->Sent.back(), EW_SYNC);
  EXPECT_EQ(line->Drops, 1U);
}

TEST_F(SerialPortPass, ABreakAtADotSendsNoneOfTheWritesHeldAndTheFirmwareDropsItsOwn) {
  Source source(opened.Port.get());
  link::Link link(platform.Clock, platform.Services, flags, source);
  ASSERT_TRUE(link.OpenLink());
  link.ToggleMode();
  bool broke = false;
  // The try covers the whole loop because the throw comes out of whichever link call runs the
  // callback. If no callback ran, broke would stay false and the test would stop at the assertion
  // below.
  try {
    for (int address = 8191; address >= 0; --address) {
      link.SetData(0x11);
      link.SetAddress(static_cast<std::uint16_t>(address));
      link.WriteCycle();
      if (address % 255 == 0) {
        link.SyncThen([] { throw platform::ProgramEnd{platform::kBreakExitCode, ""}; });
      }
    }
  } catch (const platform::ProgramEnd& end) {
    broke = end.Code == platform::kBreakExitCode;
  }
  ASSERT_TRUE(broke);
  opened.Port.reset();
  EXPECT_EQ(line->Sent.back(), EW_SYNC);
  EXPECT_EQ(line->Drops, 1U);
}

TEST_F(SerialPortPass, AFirmwareThatStopsAnsweringEndsTheRunAfterItsTimeout) {
  // Set after SetUp, so the handshake has already succeeded and the silence begins in the middle
  // of a working session.
  line->Hung = true;
  Source source(opened.Port.get());
  link::Link link(platform.Clock, platform.Services, flags, source);
  try {
    Pass(link);
    FAIL() << "a hung firmware ends the run";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.Code, platform::kFailureExitCode);
    EXPECT_NE(end.Message.find("the firmware stopped answering"), std::string::npos) << end.Message;
  }
  // With no answers no new credits come, and the port has to stop and wait instead of sending
  // beyond what it was granted.
  EXPECT_EQ(line->Overflows, 0U);
}

TEST_F(SerialPortPass, ALostLineEndsTheRunSayingSo) {
  Source source(opened.Port.get());
  link::Link link(platform.Clock, platform.Services, flags, source);
  ASSERT_TRUE(link.OpenLink());
  // The opening's writes are synchronised while the line still works, so the failure below belongs
  // to ToggleMode.
  link.Sync();
  line->Gone = true;
  try {
    link.ToggleMode();
    FAIL() << "a lost line ends the run";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.Code, platform::kFailureExitCode);
    // The message has two names: the port value given to Open, and the path that the fake line
    // puts in its own write error.
    EXPECT_EQ(end.Message,
              "Arduino serial:/dev/ttyACM0: write to /dev/ttyFAKE failed: Input/output error (was it unplugged?)");
  }
}

// Encodes random streams and decodes them again. The fixed seed repeats the same 50 trials in each
// run, so a reported trial number can be reproduced.
TEST(WireEncoder, AnyStreamOfStepsDecodesToItselfWithEveryByteEscaped) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 50; ++trial) {
    port::WireEncoder encoder;
    std::vector<port::WireStep> steps;
    const int count = 1 + static_cast<int>(random() % 600);
    for (int i = 0; i < count; ++i) {
      // Of ten picks, four give data, four control, one a hold and one a mark. Control values stay
      // below 16 and holds run from 1 to 1000, so a hold of zero is not tried.
      const unsigned pick = random() % 10;
      port::WireStep step;
      if (pick < 4) {
        step = {Kind::Data, static_cast<std::uint16_t>(random() % 256)};
      } else if (pick < 8) {
        step = {Kind::Control, static_cast<std::uint16_t>(random() % 16)};
      } else if (pick < 9) {
        step = {Kind::Hold, static_cast<std::uint16_t>(1 + random() % 1000)};
      } else {
        step = {Kind::Mark, static_cast<std::uint16_t>(random() % 256)};
      }
      steps.push_back(step);
      encoder.Add(step);
    }
    // Flush has to precede Take, so that steps the encoder still holds back while looking for a
    // repetition reach the bytes.
    encoder.Flush();
    const std::vector<std::uint8_t> bytes = encoder.Take();
    EXPECT_EQ(port::DecodeWire(bytes), steps) << "trial " << trial;
    // The sync byte must not occur inside encoded steps, because on the line it stands for a
    // resynchronisation and makes the receiver drop what it holds.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), EW_SYNC), 0) << "trial " << trial;
  }
}

TEST(WireEncoder, ARepeatedSequenceIsOneTemplateAndAPlayOfTheValuesThatChanged) {
  port::WireEncoder encoder;
  // The 600 steps shrink to 8 + 3 + 198 + 1 = 210 bytes. The last 1 is the escape of the constant
  // 0xFF; i stops at 99, so none of the changing values needs an escape.
  for (int i = 0; i < 100; ++i) {
    for (const port::WireStep& step : std::vector<port::WireStep>{{Kind::Data, static_cast<std::uint16_t>(i)},
                                                                  {Kind::Control, 6},
                                                                  {Kind::Control, 4},
                                                                  {Kind::Data, 0xFF},
                                                                  {Kind::Control, 0x0C},
                                                                  {Kind::Control, 4}}) {
      encoder.Add(step);
    }
  }
  encoder.Flush();
  const std::vector<std::uint8_t> bytes = encoder.Take();
  // The definition (2 + 6 bytes), the first play (1 + 2), 99 plays of one value (2 each; 0xFE and 0xFF escaped).
  EXPECT_EQ(bytes.size(), 8U + 3 + 99 * 2 + 1);
}

}  // namespace
}  // namespace emuload::testing
