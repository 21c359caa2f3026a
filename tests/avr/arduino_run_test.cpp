// emuload's runs on -port=serial: of a simulated Arduino, judged write for
// write against the pins of the same run: a fast pass, a whole slow pass,
// -reset and the line test; a line without the firmware, one that echoes,
// a firmware of another protocol, a run killed mid-pass and the next run, and
// the line lost mid-pass.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <random>
#include <thread>

#include "avr/simulated_arduino.h"
#include "child_process.h"
#include "emuload_wire.h"
#include "temp_dir.h"
#include "vcd_reader.h"

namespace emuload::testing {
namespace {

using namespace std::chrono_literals;

/// The writes of a pass before its first store: the opening's four (read
/// mode, and the state latch's pulse) and the switch to programming mode.
constexpr std::size_t kBeforeStores = 5;
constexpr std::size_t kStoreWrites = 21;
constexpr std::size_t kStores = 8192;
constexpr std::uint64_t kHold = EW_MS_CYCLES;

class ArduinoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    board.Start();
    while (board.Cycle() < EW_CPU_HZ / 100) {
      std::this_thread::sleep_for(1ms);
    }
    image = dir.Path("image.bin");
    std::mt19937 random(3);
    std::string bytes(kStores, '\0');
    for (char& byte : bytes) {
      byte = static_cast<char>(random());
    }
    std::ofstream(image, std::ios::binary) << bytes;
  }

  ChildResult Run(std::vector<std::string> args, const std::string& trace, Child::Options options = {}) {
    args.push_back("-port=serial:" + board.Path());
    options.Env["EMULOAD_TRACE"] = trace;
    Child child(args, options);
    return child.Finish();
  }

  /// The run's writes on the pins, from store `from` on (or the last of
  /// them, where the pins show writes of a run before), against its trace.
  std::vector<PinWrite> Judge(const std::string& trace, std::size_t from, bool last = false) {
    const std::vector<TracedWrite> traced = ReadTrace(trace);
    std::vector<PinWrite> pins = board.Writes(from);
    if (last && pins.size() > traced.size()) {
      pins.erase(pins.begin(), pins.end() - static_cast<std::ptrdiff_t>(traced.size()));
    }
    EXPECT_EQ(pins.size(), traced.size());
    for (std::size_t i = 0; i < std::min(pins.size(), traced.size()); ++i) {
      if (pins[i].IsData != traced[i].IsData || pins[i].Value != traced[i].Value) {
        ADD_FAILURE() << "write " << i << ": the pins show " << (pins[i].IsData ? "data " : "control ")
                      << int{pins[i].Value} << ", the trace " << (traced[i].IsData ? "data " : "control ")
                      << int{traced[i].Value};
        break;
      }
      if (i > 0) {
        EXPECT_GE(pins[i].First - pins[i - 1].Last, std::uint64_t{EW_GAP_CYCLES}) << "write " << i;
      }
      if (pins[i].IsData) {
        EXPECT_LE(pins[i].Last - pins[i].First, 1U) << "write " << i << ": two stores back to back";
      }
      // Where the link held the lines, the pins held them as long.
      if (i > 0 && traced[i].TimeNs - traced[i - 1].TimeNs >= 1'000'000) {
        const std::uint64_t held_ms = (traced[i].TimeNs - traced[i - 1].TimeNs) / 1'000'000;
        EXPECT_GE(pins[i].First - pins[i - 1].Last, held_ms * kHold) << "write " << i;
      }
    }
    EXPECT_EQ(board.Overruns(), 0U);
    return pins;
  }

  /// The rest levels on the pins now: read mode, the strobes high.
  void ExpectReadModeAtRest() {
    const std::vector<PortStore> stores = board.Stores();
    for (auto it = stores.rbegin(); it != stores.rend(); ++it) {
      if (it->Port == 'C') {
        EXPECT_EQ(it->Value, 0x0E) << "read mode, the strobes high";
        return;
      }
    }
  }

  TempDir dir;
  std::string image;
  SimulatedArduino board{FirmwareElf()};
};

TEST_F(ArduinoRun, AFastPassIsCarriedWriteForWrite) {
  const std::size_t from = board.Stores().size();
  const std::uint64_t bytes_before = board.BytesIn();
  const ChildResult r = Run({image, "-nosound"}, dir.Path("fast.vcd"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("All done"), std::string::npos) << r.Out;
  const std::vector<PinWrite> pins = Judge(dir.Path("fast.vcd"), from);
  ASSERT_GE(pins.size(), kBeforeStores + kStores * kStoreWrites);
  EXPECT_LE(board.BytesIn() - bytes_before, 50'000U) << "the bytes of 0.5 s of line";
  ExpectReadModeAtRest();
}

TEST_F(ArduinoRun, AWholeSlowPassHoldsEachPulseOnTheFirmwaresTimer) {
  const std::size_t from = board.Stores().size();
  const ChildResult r = Run({image, "-slow", "-nosound"}, dir.Path("slow.vcd"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::vector<PinWrite> pins = Judge(dir.Path("slow.vcd"), from);
  ASSERT_GE(pins.size(), kBeforeStores + kStores * kStoreWrites);
  // From the first store's first write to the last store's last: 57,344
  // holds of 1 ms and each pulse's other two writes 1 us apart.
  const std::uint64_t span = pins[kBeforeStores + kStores * kStoreWrites - 1].Last - pins[kBeforeStores].First;
  const std::uint64_t floor = kStores * 7 * (kHold + std::uint64_t{2} * EW_GAP_CYCLES) - EW_GAP_CYCLES;
  EXPECT_GE(span, floor);
  EXPECT_LE(span, floor + floor / 1000) << "within 0.1 % of its floor";
  ExpectReadModeAtRest();
}

TEST_F(ArduinoRun, AResetAndTheLineTestAreCarriedWriteForWrite) {
  std::size_t from = board.Stores().size();
  ChildResult r = Run({"-reset", "-nosound"}, dir.Path("reset.vcd"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  Judge(dir.Path("reset.vcd"), from);
  ExpectReadModeAtRest();
  from = board.Stores().size();
  Child::Options keys;
  keys.StdinData = std::string(24, 'k');
  r = Run({"-test"}, dir.Path("test.vcd"), keys);
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("end of test bits"), std::string::npos) << r.Out;
  Judge(dir.Path("test.vcd"), from);
}

TEST_F(ArduinoRun, TheFirmwareFollowsTheBaudRateThatTheHostChose) {
  board.SetHostBaud(500000);
  const std::size_t from = board.Stores().size();
  Child::Options options;
  options.Env["EMULOAD_TRACE"] = dir.Path("baud.vcd");
  const ChildResult r = Child({"-reset", "-nosound", "-port=serial:" + board.Path() + "@500000"}, options).Finish();
  ASSERT_EQ(r.Code, 0) << r.Err;
  Judge(dir.Path("baud.vcd"), from);
}

TEST_F(ArduinoRun, ARunKilledMidPassLeavesTheNextRunAFirmwareThatAnswers) {
  {
    Child::Options options;
    options.Env["EMULOAD_TRACE"] = dir.Path("killed.vcd");
    Child child({image, "-slow", "-nosound", "-port=serial:" + board.Path()}, options);
    child.ReadUntil([](const std::string& out) { return out.find("8K programming") != std::string::npos; });
    std::this_thread::sleep_for(300ms);
    child.Signal(SIGKILL);
    child.Finish();
  }
  // The firmware goes on with what it holds until the next run's handshake,
  // then ends at the end of its store: the programming mode's rest.
  const std::size_t from = board.Stores().size();
  const ChildResult r = Run({"-reset", "-nosound"}, dir.Path("after.vcd"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::vector<PinWrite> all = board.Writes(from);
  const std::size_t reset_writes = ReadTrace(dir.Path("after.vcd")).size();
  ASSERT_GT(all.size(), reset_writes);
  const PinWrite& before = all[all.size() - reset_writes - 1];
  EXPECT_FALSE(before.IsData);
  EXPECT_EQ(before.Value, 0x04) << "the killed run's last store ended whole";
  Judge(dir.Path("after.vcd"), from, true);
  ExpectReadModeAtRest();
}

TEST_F(ArduinoRun, TheLineLostMidPassEndsTheRunWithExitOneSayingSo) {
  Child::Options options;
  options.Env["EMULOAD_TRACE"] = dir.Path("lost.vcd");
  Child child({image, "-slow", "-nosound", "-port=serial:" + board.Path()}, options);
  child.ReadUntil([](const std::string& out) { return out.find("8K programming") != std::string::npos; });
  board.Hangup();
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 1) << r.Err;
  EXPECT_NE(r.Err.find("Arduino serial:" + board.Path() + ": "), std::string::npos) << r.Err;
}

/// A pseudo-terminal that answers nothing, or echoes.
class DeadLine {
 public:
  explicit DeadLine(bool echo) : master_(posix_openpt(O_RDWR | O_NOCTTY)), echo_(echo) {
    grantpt(master_);
    unlockpt(master_);
    path_ = ptsname(master_);
    thread_ = std::thread([this] {
      char buffer[256];
      while (!stop_) {
        pollfd wait{master_, POLLIN, 0};
        if (::poll(&wait, 1, 20) == 1) {
          const ssize_t got = ::read(master_, buffer, sizeof buffer);
          if (got > 0 && echo_) {
            [[maybe_unused]] const ssize_t put = ::write(master_, buffer, static_cast<std::size_t>(got));
          } else if (got <= 0) {
            std::this_thread::sleep_for(20ms);
          }
        }
      }
    });
  }
  DeadLine(const DeadLine&) = delete;
  DeadLine& operator=(const DeadLine&) = delete;
  ~DeadLine() {
    stop_ = true;
    thread_.join();
    ::close(master_);
  }
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  int master_;
  bool echo_;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(ArduinoAbsent, ALineWithoutTheFirmwareIsRefusedWithExitOneAndTheFix) {
  for (bool echo : {false, true}) {
    DeadLine line(echo);
    Child child({"-reset", "-nosound", "-port=serial:" + line.Path()}, {});
    const ChildResult r = child.Finish();
    EXPECT_EQ(r.Code, 1) << r.Err;
    EXPECT_NE(r.Err.find("waiting for the firmware on " + line.Path()), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(echo ? "the line echoes what it is sent" : "nothing came back"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("avrdude -c arduino -p m328p -P " + line.Path()), std::string::npos) << r.Err;
  }
}

TEST(ArduinoOtherProtocol, AFirmwareOfAnotherProtocolIsRefusedWithTheCommandThatFlashesThisOne) {
  SimulatedArduino board(FirmwareElf() + ".other-protocol");
  board.Start();
  const ChildResult r = Child({"-reset", "-nosound", "-port=serial:" + board.Path()}, {}).Finish();
  EXPECT_EQ(r.Code, 1) << r.Err;
  EXPECT_NE(r.Err.find("this emuload speaks protocol 1"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("avrdude -c arduino -p m328p -P " + board.Path()), std::string::npos) << r.Err;
  EXPECT_TRUE(board.Writes(6).empty()) << "no line moved";
}

}  // namespace
}  // namespace emuload::testing
