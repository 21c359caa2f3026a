// Checks the kernel's gpio_value events of one run on the emulated PC's
// gpio-sim chip against what the same run writes on the simulated board.
// The events (one per line set, "V TIME_US OFFSET VALUE", and "I" for each
// set-values ioctl) begin with the request's 12 initial levels, in request
// order; after it, the events group into port writes by their lines (a data
// write sets the 8 data lines, a control write the 4 control lines), which
// must be the expected writes exactly, one ioctl each. Every event is fed
// into the board model line by line: no control state outside the
// protocol's eight after the request, no protocol violation, and, given an
// image, the image in its memory. With --min-hold-us=N every strobe stays
// low at least N us, except the opening's state latch pulse, which runs
// before the options are read.
//
// usage: check_gpio_events EVENTS EXPECTED-TRACE.vcd [IMAGE|-] [--min-hold-us=N]
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/sim_board.h"
#include "port/gpio_request.h"
#include "port/gpio_signals.h"
#include "vcd_reader.h"
#include "whole_file.h"

namespace {

using emuload::port::GpioSignal;
using emuload::port::kGpioSignals;

struct Event {
  std::uint64_t TimeUs;
  unsigned Offset;
  bool High;
};

struct Write {
  bool IsData;
  std::uint8_t Value;
  bool operator==(const Write& other) const { return IsData == other.IsData && Value == other.Value; }
};

int SignalOn(unsigned offset) {
  for (std::size_t i = 0; i < kGpioSignals; ++i) {
    if (emuload::port::kDefaultGpioWiring.at(i) == offset) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool IsDataSignal(int signal) {
  return signal >= static_cast<int>(GpioSignal::D0) && signal <= static_cast<int>(GpioSignal::D7);
}

struct Lines {
  std::array<bool, kGpioSignals> High{};
  [[nodiscard]] std::uint8_t Data() const {
    std::uint8_t data = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      data |= High.at(static_cast<std::size_t>(GpioSignal::D0) + bit) ? (1U << bit) : 0U;
    }
    return data;
  }
  [[nodiscard]] emuload::link::ControlLines Control() const {
    return {High.at(static_cast<std::size_t>(GpioSignal::Mode)),
            High.at(static_cast<std::size_t>(GpioSignal::DataStrobe)),
            High.at(static_cast<std::size_t>(GpioSignal::AddressStrobe)),
            High.at(static_cast<std::size_t>(GpioSignal::StateStrobe))};
  }
};

/// The control register value that the connector levels stand for.
std::uint8_t RegisterOf(const emuload::link::ControlLines& lines) {
  const auto pins = static_cast<std::uint8_t>((lines.nStrobe ? 1U : 0U) | (lines.nAutoFd ? 2U : 0U) |
                                              (lines.nInit ? 4U : 0U) | (lines.nSelectIn ? 8U : 0U));
  return static_cast<std::uint8_t>(pins ^ emuload::link::control::kInvertedBits);
}

bool Valid(std::uint8_t control) {
  const auto& valid = emuload::link::control::kValidValues;
  return std::find(valid.begin(), valid.end(), control) != valid.end();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: check_gpio_events EVENTS EXPECTED-TRACE.vcd [IMAGE|-] [--min-hold-us=N]\n");
    return 2;
  }
  std::uint64_t min_hold_us = 0;
  constexpr std::string_view kMinHold = "--min-hold-us=";
  for (int i = 3; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with(kMinHold)) {
      min_hold_us = std::strtoull(argv[i] + kMinHold.size(), nullptr, 10);
    }
  }
  std::ifstream in(argv[1]);
  std::vector<Event> events;
  long ioctls = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "I") {
      ++ioctls;
    } else if (kind == "V") {
      Event e{};
      int value = 0;
      words >> e.TimeUs >> e.Offset >> value;
      e.High = value != 0;
      events.push_back(e);
    }
  }
  std::vector<Write> expected;
  for (const auto& t : emuload::testing::ReadTrace(argv[2])) {
    expected.push_back({t.IsData, t.Value});
  }
  if (expected.empty() || events.size() < kGpioSignals) {
    std::printf("FAIL: %zu expected writes, %zu events\n", expected.size(), events.size());
    return 1;
  }

  // The request: the 12 lines in request order at their initial levels.
  const emuload::port::GpioRequest request = emuload::port::GpioRequestFor(emuload::port::kDefaultGpioWiring);
  for (std::size_t i = 0; i < kGpioSignals; ++i) {
    const bool high = ((request.InitialHigh >> i) & 1U) != 0;
    if (events[i].Offset != request.Offsets.at(i) || events[i].High != high) {
      std::printf("FAIL: request event %zu sets line %u to %d, not line %u to %d\n", i, events[i].Offset,
                  events[i].High ? 1 : 0, request.Offsets.at(i), high ? 1 : 0);
      return 1;
    }
  }

  // The board model sees every line as it is set; it starts at the lines'
  // pulls, the rest levels.
  emuload::board::SimBoard board;
  Lines lines;
  for (std::size_t i = 0; i < kGpioSignals; ++i) {
    lines.High.at(i) = emuload::port::GpioRestsHigh(static_cast<GpioSignal>(i));
  }
  board.DriveLines(lines.Data(), lines.Control());
  std::vector<Write> writes;
  long bad_states = 0;
  long short_holds = 0;
  long first_short = -1;
  std::uint64_t shortest_hold = UINT64_MAX;
  std::array<std::uint64_t, kGpioSignals> fell_at{};
  long strobe_pulses = 0;
  // The group being read: its kind and the lines it has set.
  int group = -1;  // -1 none, 0 control, 1 data
  std::uint32_t group_lines = 0;
  auto close_group = [&] {
    if (group < 0) {
      return true;
    }
    const std::uint32_t want = group == 1 ? 0x1FEU : 0xE01U;
    if (group_lines != want) {
      std::printf("FAIL: after write %zu a set of lines 0x%03X is neither the data lines nor the control lines\n",
                  writes.size(), group_lines);
      return false;
    }
    writes.push_back(group == 1 ? Write{true, lines.Data()} : Write{false, RegisterOf(lines.Control())});
    group = -1;
    group_lines = 0;
    return true;
  };
  for (std::size_t n = 0; n < events.size(); ++n) {
    const Event& e = events[n];
    const int signal = SignalOn(e.Offset);
    if (signal < 0) {
      std::printf("FAIL: event %zu sets line %u, which the wiring does not use\n", n, e.Offset);
      return 1;
    }
    const bool after_request = n >= kGpioSignals;
    if (after_request) {
      const int kind = IsDataSignal(signal) ? 1 : 0;
      if (group != kind || (group_lines & (1U << signal)) != 0) {
        if (!close_group()) {
          return 1;
        }
        group = kind;
      }
      group_lines |= 1U << signal;
    }
    const bool was = lines.High.at(static_cast<std::size_t>(signal));
    lines.High.at(static_cast<std::size_t>(signal)) = e.High;
    board.DriveLines(lines.Data(), lines.Control());
    if (after_request && !IsDataSignal(signal) && !Valid(RegisterOf(lines.Control()))) {
      ++bad_states;
    }
    const bool strobe = signal >= static_cast<int>(GpioSignal::DataStrobe);
    if (strobe && was && !e.High) {
      fell_at.at(static_cast<std::size_t>(signal)) = e.TimeUs;
    }
    if (strobe && !was && e.High && after_request) {
      const std::uint64_t hold = e.TimeUs - fell_at.at(static_cast<std::size_t>(signal));
      if (strobe_pulses != 0) {
        shortest_hold = std::min(shortest_hold, hold);
      }
      if (hold < min_hold_us) {
        ++short_holds;
        if (first_short < 0) {
          first_short = strobe_pulses;
        }
      }
      ++strobe_pulses;
    }
  }
  if (!close_group()) {
    return 1;
  }

  std::printf("gpio events: %zu, the request's 12 then %zu writes; %ld set-values ioctls; %ld strobe pulses\n",
              events.size(), writes.size(), ioctls, strobe_pulses);
  int failed = 0;
  if (writes != expected) {
    std::size_t same = 0;
    while (same < writes.size() && same < expected.size() && writes[same] == expected[same]) {
      ++same;
    }
    std::printf("FAIL: %zu writes where %zu were expected; the first %zu agree\n", writes.size(), expected.size(),
                same);
    failed = 1;
  }
  if (ioctls != static_cast<long>(writes.size())) {
    std::printf("FAIL: %ld set-values ioctls for %zu port writes\n", ioctls, writes.size());
    failed = 1;
  }
  if (bad_states != 0) {
    std::printf("FAIL: %ld control states outside the protocol's eight\n", bad_states);
    failed = 1;
  }
  if (board.violations().Total() != 0) {
    std::printf("FAIL: the board model counted %u protocol violations\n", board.violations().Total());
    failed = 1;
  }
  if (argc > 3 && std::strcmp(argv[3], "-") != 0) {
    auto image = emuload::testing::WholeFile<emuload::testing::Bytes>(argv[3]);
    image.resize(emuload::link::kMemorySize, 0);
    if (!std::equal(image.begin(), image.end(), board.memory().begin())) {
      std::printf("FAIL: the board memory differs from the image\n");
      failed = 1;
    } else {
      std::printf("board model: memory equals the image\n");
    }
  }
  if (min_hold_us != 0) {
    std::printf("strobe holds after the opening's: shortest %llu us; %ld under %llu us (the first at pulse %ld)\n",
                static_cast<unsigned long long>(shortest_hold), short_holds,
                static_cast<unsigned long long>(min_hold_us), first_short);
    if (short_holds > 1 || (short_holds == 1 && first_short != 0)) {
      std::printf("FAIL: strobes held under %llu us beyond the opening's\n",
                  static_cast<unsigned long long>(min_hold_us));
      failed = 1;
    }
  }
  if (failed == 0) {
    std::printf("board model: every step judged, no protocol violation, no control state outside the eight\n");
  }
  return failed;
}
