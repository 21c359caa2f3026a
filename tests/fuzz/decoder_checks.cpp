#include "decoder_checks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "require.h"

namespace emuload::fuzz {
namespace {

/// Bytes kept on either side of the window, where no store may land.
constexpr std::size_t kGuardBytes = 512;
/// What the guards hold: a store there changes it (unless it stores this).
constexpr std::uint8_t kGuardFill = 0xA5;
/// The two fills of the window before a decoding: a byte the input gives
/// shows in both, a byte it does not give keeps its fill.
constexpr std::uint8_t kLowFill = 0x00;
constexpr std::uint8_t kHighFill = 0xFF;

/// The board memory with guard bytes around it.
class GuardedWindow {
 public:
  explicit GuardedWindow(std::uint8_t fill) : bytes_(kGuardBytes + kWindowBytes + kGuardBytes, kGuardFill) {
    std::fill_n(bytes_.begin() + kGuardBytes, kWindowBytes, fill);
  }
  [[nodiscard]] std::span<std::uint8_t> Window() { return std::span(bytes_).subspan(kGuardBytes, kWindowBytes); }
  /// Whether every guard byte still holds its fill.
  [[nodiscard]] bool GuardsKept() const {
    const auto kept = [](std::uint8_t byte) { return byte == kGuardFill; };
    return std::all_of(bytes_.begin(), bytes_.begin() + kGuardBytes, kept) &&
           std::all_of(bytes_.end() - kGuardBytes, bytes_.end(), kept);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

/// One decoding and the memory it left.
struct Outcome {
  Decoding Decoded;
  std::vector<std::uint8_t> Memory;
};

Outcome DecodeOnce(const DecodeInto& decode, std::uint8_t fill) {
  GuardedWindow memory(fill);
  Decoding decoded = decode(memory.Window());
  Require(memory.GuardsKept(), "a decoding changed memory outside the board's window");
  return {std::move(decoded), {memory.Window().begin(), memory.Window().end()}};
}

bool SameRefusal(const image::Refusal& a, const image::Refusal& b) {
  return a.Kind == b.Kind && a.Reason == b.Reason && a.Line == b.Line && a.SuggestedBase == b.SuggestedBase;
}

bool SameFigures(const image::Decoded& a, const image::Decoded& b) {
  return a.DataBytes == b.DataBytes && a.Ranges == b.Ranges;
}

/// An accepted decoding's figures against the bytes it changed: an address
/// holds the same byte after both fills exactly when the input gives it.
void CheckAccepted(const image::Decoded& decoded, std::uint32_t base, const std::vector<std::uint8_t>& low,
                   const std::vector<std::uint8_t>& high) {
  std::vector<image::AddressRange> given;
  std::size_t count = 0;
  for (std::size_t at = 0; at < kWindowBytes; ++at) {
    if (low[at] != high[at]) {
      if (low[at] != kLowFill || high[at] != kHighFill) {
        Require(false, "a stored byte depends on what the memory held at " + std::to_string(at));
      }
      continue;
    }
    const std::uint64_t address = std::uint64_t{base} + at;
    if (!given.empty() && given.back().Last + 1 == address) {
      given.back().Last = address;
    } else {
      given.push_back({address, address});
    }
    ++count;
  }
  Require(count > 0, "an input is accepted that stores nothing");
  Require(decoded.DataBytes == count, "the decoder counts " + std::to_string(decoded.DataBytes) +
                                          " bytes but the input gives " + std::to_string(count));
  Require(decoded.Ranges == given, "the ranges are not those of the bytes stored");
}

}  // namespace

void CheckDecoder(const DecodeInto& decode, std::uint32_t base, const RefusalCheck& check_refusal) {
  const Outcome first = DecodeOnce(decode, kLowFill);
  const Outcome again = DecodeOnce(decode, kLowFill);
  const Outcome high = DecodeOnce(decode, kHighFill);
  Require(first.Decoded.Ok() == again.Decoded.Ok() && first.Decoded.Ok() == high.Decoded.Ok(),
          "the same input is accepted once and refused once");
  Require(first.Memory == again.Memory, "two decodings of the same input leave different memory");
  if (!first.Decoded.Ok()) {
    Require(SameRefusal(first.Decoded.Error(), again.Decoded.Error()) &&
                SameRefusal(first.Decoded.Error(), high.Decoded.Error()),
            "the same input is refused for different reasons");
    check_refusal(first.Decoded.Error());
    return;
  }
  Require(SameFigures(*first.Decoded, *again.Decoded) && SameFigures(*first.Decoded, *high.Decoded),
          "two decodings of the same input give different figures");
  CheckAccepted(*first.Decoded, base, first.Memory, high.Memory);
}

}  // namespace emuload::fuzz
