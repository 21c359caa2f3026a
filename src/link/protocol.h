#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace emuload::link {

/// Control register bits as the board uses them. Bits 0, 1 and 3 are
/// inverted between register and connector, bit 2 is not.
namespace control {
inline constexpr std::uint8_t kModeLine = 0x01;       ///< STROBE, pin 1: 1 = read mode
inline constexpr std::uint8_t kDataStrobe = 0x02;     ///< AUTOFEED, pin 14: loads the data latch
inline constexpr std::uint8_t kAddressStrobe = 0x04;  ///< INIT, pin 16: loads the address latch
inline constexpr std::uint8_t kStateStrobe = 0x08;    ///< SELECT IN, pin 17: loads the state latch
inline constexpr std::uint8_t kUnusedBits = 0xF0;     ///< interrupt enable, direction: always 0
/// Bits that the port inverts on their way to the connector.
inline constexpr std::uint8_t kInvertedBits = kModeLine | kDataStrobe | kStateStrobe;

/// The only values the control register ever takes.
/// Read mode with all strobes at rest, also the first control write.
inline constexpr std::uint8_t kReadRest = 0x05;
inline constexpr std::uint8_t kReadData = 0x07;
inline constexpr std::uint8_t kReadAddress = 0x01;
inline constexpr std::uint8_t kReadState = 0x0D;
inline constexpr std::uint8_t kProgramRest = 0x04;
inline constexpr std::uint8_t kProgramData = 0x06;
inline constexpr std::uint8_t kProgramAddress = 0x00;
inline constexpr std::uint8_t kProgramState = 0x0C;
inline constexpr std::array<std::uint8_t, 8> kValidValues = {
    kReadRest, kReadData, kReadAddress, kReadState, kProgramRest, kProgramData, kProgramAddress, kProgramState};
}  // namespace control

/// State latch bits.
namespace state {
inline constexpr std::uint8_t kAddressHigh = 0x1F;  ///< address bits 8-12
inline constexpr std::uint8_t kFixedLine = 0x20;    ///< bit 5: 1 from the link's opening on
inline constexpr std::uint8_t kWritePulse = 0x40;   ///< bit 6: 1 at rest, pulses low to store
inline constexpr std::uint8_t kWriteEnable = 0x80;  ///< bit 7: 1 for the whole write cycle
inline constexpr std::uint8_t kFlags = kFixedLine | kWritePulse | kWriteEnable;
/// The state latch at rest after the opening: bits 7, 6, 5 = 0, 1, 1.
inline constexpr std::uint8_t kAtRest = kFixedLine | kWritePulse;
}  // namespace state

/// Size of the board's memory: addresses 0 to 8191.
inline constexpr std::size_t kMemorySize = 8192;

}  // namespace emuload::link
