#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/result.h"
#include "image/decoded.h"
#include "image/refusal.h"
#include "refusal_checks.h"

namespace emuload::fuzz {

/// What a decoder gives: the figures of what it stored, or its refusal.
using Decoding = Result<image::Decoded, image::Refusal>;

/// One decoding of the input under test into `window`, as the program does
/// it; bytes the input does not give must be left as they are.
using DecodeInto = std::function<Decoding(std::span<std::uint8_t> window)>;

/// The rules a refusal of the decoder under test must follow; stops the process when one is broken.
using RefusalCheck = std::function<void(const image::Refusal&)>;

/// Decodes the input three times with window base `base` and stops the
/// process (`Require`) unless: no byte outside the window changes; two
/// decodings into the same memory give the same result and the same
/// memory; acceptance, the refusal and what is stored do not depend on what
/// the memory held; a refusal passes `check_refusal`; and an accepted
/// input stores some bytes, and its count, lowest and highest address and
/// ranges (image addresses, base onwards) are those of the bytes it changed.
void CheckDecoder(const DecodeInto& decode, std::uint32_t base, const RefusalCheck& check_refusal);

}  // namespace emuload::fuzz
