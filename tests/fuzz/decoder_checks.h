#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "image/records.h"

namespace emuload::fuzz {

/// The bytes of the board's memory: the window a decoder may program.
constexpr std::size_t kWindowBytes = 8192;

/// How a decoder's refusal says where the fault is.
enum class Place {
  Line,     ///< "line N: reason", N a line of the input
  Address,  ///< an address or file offset in hex ("0x...") and a reason
};

/// What a decoder's refusals must look like.
struct RefusalRules {
  Place Where = Place::Line;
  /// Refusals of the file as a whole, which have no one place (a missing
  /// end record): these exact reasons are allowed without one.
  std::vector<std::string_view> WholeFile;
};

/// One decoding of the input under test into `window`, as the program does
/// it; bytes the input does not give must be left as they are.
using DecodeInto = std::function<Result<image::Decoded>(std::span<std::uint8_t> window)>;

/// Decodes the input three times and stops the process (`Require`) unless:
/// no byte outside the window changes; two decodings into the same memory
/// give the same result and the same memory; acceptance and the reason of a
/// refusal do not depend on what the memory held; a refusal follows `rules`
/// and is no system error; and an accepted input's count, lowest and
/// highest address are those of the bytes it changed. `input` is only read,
/// to count its lines for the refusal's line number.
void CheckDecoder(std::span<const std::uint8_t> input, const DecodeInto& decode, const RefusalRules& rules);

}  // namespace emuload::fuzz
