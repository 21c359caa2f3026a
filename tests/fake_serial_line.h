#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "emuload_wire.h"
#include "port/serial_line.h"
#include "port/wire_encoder.h"

namespace emuload::testing {

/// A serial line with a model of the Arduino's firmware at its other end,
/// on a clock of its own that only a wait moves (no test sleeps). The
/// firmware takes `TakenPerLook` bytes of its buffer at each look at the
/// line, granting credits as it does, and answers each mark it has taken;
/// it counts the bytes that came beyond its buffer.
class FakeSerialLine final : public port::SerialLine {
 public:
  enum class Kind : std::uint8_t { Firmware, Silent, Echo, OtherProtocol, Junk };
  explicit FakeSerialLine(Kind kind = Kind::Firmware) : What(kind) {}

  Status Send(std::span<const std::uint8_t> bytes) override {
    if (Gone) {
      return Failure{"write to /dev/ttyFAKE failed: Input/output error", 5};
    }
    Sent.insert(Sent.end(), bytes.begin(), bytes.end());
    if (What == Kind::Echo) {
      out_.insert(out_.end(), bytes.begin(), bytes.end());
      return {};
    }
    for (std::uint8_t byte : bytes) {
      Take(byte);
    }
    return {};
  }

  Status Receive(std::vector<std::uint8_t>& into, std::uint64_t timeout_ns) override {
    if (Gone) {
      return Failure{"read from /dev/ttyFAKE failed: Input/output error", 5};
    }
    Run();
    if (out_.empty()) {
      Now += timeout_ns;
      return {};
    }
    into.insert(into.end(), out_.begin(), out_.end());
    out_.clear();
    return {};
  }

  void DropUnsent() override { ++Drops; }
  std::uint64_t NowNs() override { return Now; }

  /// The steps the firmware has carried out, as the stream since the last
  /// handshake tells them.
  [[nodiscard]] std::vector<port::WireStep> Steps() const { return port::DecodeWire(taken_); }

  Kind What;
  std::vector<std::uint8_t> Sent;
  std::uint64_t Now = 0;
  std::size_t TakenPerLook = 1000;
  std::size_t Overflows = 0;
  std::size_t Syncs = 0;
  std::size_t Drops = 0;
  bool Gone = false;
  /// A fault the firmware reports after it has taken this many bytes.
  std::size_t FaultAfter = SIZE_MAX;
  /// The firmware stops taking bytes (it hangs).
  bool Hung = false;
  /// Whether the firmware sends its hello unasked (after a reset).
  bool HelloAtStart = false;

 private:
  void Take(std::uint8_t byte) {
    if (byte == EW_SYNC) {
      ++Syncs;
      query_ = 1;
      buffer_.clear();
      streaming_ = false;
      return;
    }
    if (!streaming_) {
      const std::uint8_t want[] = {EW_QUERY_1, EW_QUERY_2, EW_QUERY_3};
      if (query_ >= 1 && query_ <= 3 && byte == want[query_ - 1]) {
        if (++query_ == 4) {
          Hello();
        }
      } else {
        query_ = 0;
      }
      return;
    }
    if (buffer_.size() >= std::size_t{EW_BUFFER_UNITS} * EW_CREDIT_BYTES) {
      ++Overflows;
      return;
    }
    buffer_.push_back(byte);
  }

  void Hello() {
    if (What == Kind::Silent || What == Kind::Junk) {
      return;
    }
    const std::uint8_t protocol = What == Kind::OtherProtocol ? EW_PROTOCOL_VERSION + 1 : EW_PROTOCOL_VERSION;
    out_.insert(out_.end(), {EW_HELLO_1, EW_HELLO_2, EW_HELLO_3, protocol, 9, 1, EW_BUFFER_UNITS});
    streaming_ = true;
    taken_.clear();
    consumed_ = 0;
    answered_ = 0;
  }

  void Run() {
    if (HelloAtStart) {
      HelloAtStart = false;
      out_.insert(out_.end(), {EW_HELLO_1, EW_HELLO_2, EW_HELLO_3, EW_PROTOCOL_VERSION, 1, 0, EW_BUFFER_UNITS});
    }
    if (What == Kind::Junk) {
      if (Sent.size() > junk_answered_) {
        junk_answered_ = Sent.size();
        out_.insert(out_.end(), {'O', 'K', '\r', '\n'});
      }
      return;
    }
    if (!streaming_ || Hung) {
      return;
    }
    const std::size_t count = std::min(TakenPerLook, buffer_.size());
    taken_.insert(taken_.end(), buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
      if (++consumed_ % EW_CREDIT_BYTES == 0) {
        out_.push_back(EW_CREDIT);
      }
    }
    if (taken_.size() >= FaultAfter) {
      out_.insert(out_.end(), {EW_FAULT, EW_FAULT_OVERRUN});
      streaming_ = false;
      return;
    }
    // A mark's command byte among what was taken, or one that waited: the
    // stream is read again from its start (the template's state with it).
    const auto begin = taken_.end() - static_cast<std::ptrdiff_t>(count);
    if (std::find(begin, taken_.end(), std::uint8_t{EW_MARK}) == taken_.end() && !mark_waits_) {
      return;
    }
    const std::vector<port::WireStep> steps = port::DecodeWire(taken_);
    std::size_t marks = 0;
    for (const port::WireStep& step : steps) {
      if (step.What == port::WireStep::Kind::Mark && ++marks > answered_) {
        out_.push_back(EW_REACHED);
        out_.push_back(static_cast<std::uint8_t>(step.Value));
        answered_ = marks;
      }
    }
    // A mark cut short at the end of what was taken is answered at the next look.
    mark_waits_ = !taken_.empty() && (taken_.back() == EW_MARK || taken_.back() == EW_ESCAPE);
  }

  std::vector<std::uint8_t> out_;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> taken_;
  std::size_t consumed_ = 0;
  std::size_t answered_ = 0;
  std::size_t junk_answered_ = 0;
  bool mark_waits_ = false;
  int query_ = 0;
  bool streaming_ = false;
};

}  // namespace emuload::testing
