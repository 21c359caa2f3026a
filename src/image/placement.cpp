#include "image/placement.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "image/hex_text.h"

namespace emuload::image {

Placement::Placement(std::span<std::uint8_t> memory, std::uint32_t base)
    : memory_(memory), base_(base), written_(memory.size(), false) {}

bool Placement::Inside(std::uint64_t first, std::uint64_t last) const {
  return first >= base_ && last >= first && last - base_ < memory_.size();
}

Placement::Outcome Placement::Put(std::uint64_t address, std::uint8_t byte) {
  NoteGiven(address, address);
  if (!Inside(address, address)) {
    return Outcome::Outside;
  }
  const std::size_t at = address - base_;
  if (written_[at]) {
    return memory_[at] == byte ? Outcome::Stored : Outcome::Conflict;
  }
  written_[at] = true;
  memory_[at] = byte;
  ++bytes_;
  return Outcome::Stored;
}

void Placement::NoteGiven(std::uint64_t first, std::uint64_t last) {
  if (!given_) {
    given_ = AddressRange{first, last};
    return;
  }
  given_->First = std::min(given_->First, first);
  given_->Last = std::max(given_->Last, last);
}

std::uint8_t Placement::Held(std::uint64_t address) const { return memory_[address - base_]; }

std::string Placement::WindowText() const { return AddressText(base_) + "-" + AddressText(base_ + memory_.size() - 1); }

std::vector<AddressRange> Placement::Ranges() const {
  std::vector<AddressRange> ranges;
  for (std::size_t at = 0; at < written_.size(); ++at) {
    if (!written_[at]) {
      continue;
    }
    if (!ranges.empty() && ranges.back().Last + 1 == base_ + at) {
      ranges.back().Last = base_ + at;
    } else {
      ranges.push_back({base_ + at, base_ + at});
    }
  }
  return ranges;
}

Decoded Placement::Summary() const {
  Decoded decoded;
  decoded.DataBytes = bytes_;
  decoded.Ranges = Ranges();
  return decoded;
}

namespace {

/// The base of the one window of `size` bytes, aligned to its size, that
/// holds all of `given`, when there is one and it is not `base`.
std::optional<std::uint32_t> WindowHoldingAll(AddressRange given, std::uint64_t size, std::uint32_t base) {
  if (size == 0) {
    return std::nullopt;
  }
  const std::uint64_t window = given.First - given.First % size;
  if (given.Last - window >= size || window > std::numeric_limits<std::uint32_t>::max() || window == base) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(window);
}

}  // namespace

Result<Decoded, Refusal> DecodePlaced(std::span<std::uint8_t> memory, std::uint32_t base, const DecodeAt& decode) {
  Result<Decoded, Refusal> decoded = decode(memory, base);
  if (decoded || decoded.Error().SuggestedBase || !decoded.Error().DataSpan) {
    return decoded;
  }
  Refusal refusal = decoded.Error();
  const std::optional<std::uint32_t> window = WindowHoldingAll(*refusal.DataSpan, memory.size(), base);
  if (window) {
    std::vector<std::uint8_t> trial(memory.size());
    if (decode(trial, *window)) {
      refusal.SuggestedBase = window;
    }
  }
  return refusal;
}

}  // namespace emuload::image
