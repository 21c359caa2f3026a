#include "image/hex_text.h"

#include "text/numbers.h"

namespace emuload::image {
namespace {
constexpr int kAddressDigits = 4;
}  // namespace

std::string AddressText(std::uint64_t address) { return text::HexText(address, kAddressDigits); }

}  // namespace emuload::image
