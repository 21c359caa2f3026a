/*
 * Parses decimal text with the maximum of `unsigned` as the limit, so the 64-bit result can be
 * narrowed without loss.
 */
#include "port/gpio_chips.h"

#include <limits>

#include "text/numbers.h"

namespace emuload::port {

std::optional<unsigned> GpioNumber(std::string_view text) {
  const std::optional<std::uint64_t> value =
      text::ParseUnsigned(text, text::Radix::Decimal, std::numeric_limits<unsigned>::max());
  if (!value) {
    return std::nullopt;
  }
  return static_cast<unsigned>(*value);
}

}  // namespace emuload::port
