#include "decoder_checks.h"

#include <algorithm>
#include <string>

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
  Result<image::Decoded> Decoded;
  std::vector<std::uint8_t> Memory;
};

Outcome DecodeOnce(const DecodeInto& decode, std::uint8_t fill) {
  GuardedWindow memory(fill);
  Result<image::Decoded> decoded = decode(memory.Window());
  Require(memory.GuardsKept(), "a decoding changed memory outside the board's window");
  return {std::move(decoded), {memory.Window().begin(), memory.Window().end()}};
}

std::size_t LineCount(std::span<const std::uint8_t> input) {
  return static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
}

bool IsHexDigit(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f'); }

/// Whether `reason` begins "line N: " with N from 1 to `lines`, and says more.
bool NamesLine(std::string_view reason, std::size_t lines) {
  constexpr std::string_view kLead = "line ";
  constexpr std::size_t kMostDigits = 19;
  if (!reason.starts_with(kLead)) {
    return false;
  }
  reason.remove_prefix(kLead.size());
  const std::size_t digits = reason.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos || digits > kMostDigits || reason[0] == '0') {
    return false;
  }
  const std::size_t number = std::stoull(std::string(reason.substr(0, digits)));
  reason.remove_prefix(digits);
  return number <= lines && reason.starts_with(": ") && reason.size() > 2;
}

/// Whether `reason` holds a hex number ("0x" and digits) and other text.
bool NamesAddress(std::string_view reason) {
  for (std::size_t at = reason.find("0x"); at != std::string_view::npos; at = reason.find("0x", at + 1)) {
    std::size_t end = at + 2;
    while (end < reason.size() && IsHexDigit(reason[end])) {
      ++end;
    }
    if (end > at + 2) {
      return at > 0 || end < reason.size();
    }
  }
  return false;
}

void CheckRefusal(const Failure& failure, std::span<const std::uint8_t> input, const RefusalRules& rules) {
  Require(failure.ErrorNumber == 0, "a refusal carries a system error number: " + failure.Reason);
  if (std::find(rules.WholeFile.begin(), rules.WholeFile.end(), failure.Reason) != rules.WholeFile.end()) {
    return;
  }
  const bool placed =
      rules.Where == Place::Line ? NamesLine(failure.Reason, LineCount(input)) : NamesAddress(failure.Reason);
  Require(placed, "a refusal names no place of the input and a reason: '" + failure.Reason + "'");
}

/// An accepted decoding's figures against the bytes it changed: an address
/// holds the same byte after both fills exactly when the input gives it.
void CheckAccepted(const image::Decoded& decoded, const std::vector<std::uint8_t>& low,
                   const std::vector<std::uint8_t>& high) {
  std::size_t given = 0;
  std::size_t lowest = 0;
  std::size_t highest = 0;
  for (std::size_t address = 0; address < kWindowBytes; ++address) {
    if (low[address] == high[address]) {
      lowest = given == 0 ? address : lowest;
      highest = address;
      ++given;
    } else {
      Require(low[address] == kLowFill && high[address] == kHighFill,
              "a stored byte depends on what the memory held at " + std::to_string(address));
    }
  }
  Require(decoded.DataBytes == given, "the decoder counts " + std::to_string(decoded.DataBytes) +
                                          " bytes but the input gives " + std::to_string(given));
  if (given > 0) {
    Require(decoded.Lowest == lowest && decoded.Highest == highest,
            "the lowest or highest address is not the one stored");
  }
}

}  // namespace

void CheckDecoder(std::span<const std::uint8_t> input, const DecodeInto& decode, const RefusalRules& rules) {
  const Outcome first = DecodeOnce(decode, kLowFill);
  const Outcome again = DecodeOnce(decode, kLowFill);
  const Outcome high = DecodeOnce(decode, kHighFill);
  Require(first.Decoded.Ok() == again.Decoded.Ok() && first.Decoded.Ok() == high.Decoded.Ok(),
          "the same input is accepted once and refused once");
  Require(first.Memory == again.Memory, "two decodings of the same input leave different memory");
  if (!first.Decoded.Ok()) {
    Require(first.Decoded.Error().Reason == again.Decoded.Error().Reason &&
                first.Decoded.Error().Reason == high.Decoded.Error().Reason,
            "the same input is refused for different reasons");
    CheckRefusal(first.Decoded.Error(), input, rules);
    return;
  }
  const image::Decoded& decoded = *first.Decoded;
  for (const Outcome* other : {&again, &high}) {
    Require(decoded.DataBytes == other->Decoded->DataBytes && decoded.Lowest == other->Decoded->Lowest &&
                decoded.Highest == other->Decoded->Highest,
            "two decodings of the same input give different figures");
  }
  CheckAccepted(decoded, first.Memory, high.Memory);
}

}  // namespace emuload::fuzz
