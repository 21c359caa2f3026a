#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/port.h"

namespace emuload::port {

/// One step of the stream to the Arduino's firmware.
struct WireStep {
  enum class Kind : std::uint8_t { Control, Data, Hold, Mark };
  Kind What = Kind::Control;
  /// The register's value, the hold's milliseconds or the mark's number.
  std::uint16_t Value = 0;

  bool operator==(const WireStep&) const = default;
};

/// Makes the bytes of the stream to the firmware (firmware/emuload_wire.h)
/// from the link's writes, holds and marks, in their order. It knows no
/// latch: it finds the sequence that the stream repeats (its steps alike
/// but for the data values) and sends it once as a template, then each
/// repetition as a play of the values that changed. Steps wait in it until
/// it can tell; a mark, and `Flush`, send everything before.
class WireEncoder {
 public:
  /// The steps looked at before a sequence is chosen.
  static constexpr std::size_t kLookahead = std::size_t{3} * 48;

  void Add(WireStep step);
  /// Encodes every step that waits.
  void Flush();
  /// The bytes made so far, taken.
  [[nodiscard]] std::vector<std::uint8_t> Take();
  /// The bytes made and not yet taken.
  [[nodiscard]] const std::vector<std::uint8_t>& Bytes() const { return out_; }
  /// Whether steps wait that are not yet bytes.
  [[nodiscard]] bool Waiting() const { return !pending_.empty(); }
  /// Forgets the template, as the firmware does after a sync.
  void Restart();

 private:
  /// Encodes what it can of the steps that wait; all of them when `all`.
  void Encode(bool all);
  /// The template's length when the steps from the first are plays of it
  /// (shapes alike), the one that runs the furthest; 0 for none.
  [[nodiscard]] std::size_t FindRepeat() const;
  /// How many of the first steps that wait match the template's shapes.
  [[nodiscard]] std::size_t Matching() const;
  void Define(std::size_t length);
  void Play();
  void Literal(const WireStep& step);
  void Put(std::uint8_t byte);

  std::vector<WireStep> pending_;
  /// The template's steps, the data values as the last play left them.
  std::vector<WireStep> template_;
  bool values_known_ = false;
  std::vector<std::uint8_t> out_;
};

/// The steps that a stream's bytes carry, as the firmware reads them: for
/// the tests, which hold the encoder to it.
[[nodiscard]] std::vector<WireStep> DecodeWire(const std::vector<std::uint8_t>& bytes);

}  // namespace emuload::port
