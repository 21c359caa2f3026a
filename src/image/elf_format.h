// The fields of an ELF file that the reader looks at, laid out as the ELF
// format fixes them, so that reading one needs no system header (Windows
// has no <elf.h>).
#pragma once

#include <cstddef>
#include <cstdint>

namespace emuload::image::elf {

/// The identification: the first bytes of every ELF file.
constexpr std::size_t kIdentBytes = 16;
constexpr std::size_t kClassAt = 4;
constexpr std::size_t kDataAt = 5;
constexpr std::size_t kVersionAt = 6;
constexpr std::uint8_t kMagic[] = {0x7F, 'E', 'L', 'F'};

constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kClass64 = 2;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::uint8_t kBigEndian = 2;
/// The one version there is, in the identification and in the header.
constexpr std::uint32_t kCurrentVersion = 1;

/// The header's file types.
constexpr std::uint16_t kRelocatable = 1;
constexpr std::uint16_t kExecutable = 2;
constexpr std::uint16_t kSharedObject = 3;
constexpr std::uint16_t kCore = 4;
constexpr std::uint16_t kNoMachine = 0;
/// A program header count this high means the real count is elsewhere
/// (in the first section header).
constexpr std::uint16_t kCountElsewhere = 0xFFFF;

/// The program header types.
constexpr std::uint32_t kLoad = 1;
constexpr std::uint32_t kNote = 4;

/// The header of a 32-bit file.
struct Header32 {
  std::uint8_t Ident[kIdentBytes];
  std::uint16_t Type;
  std::uint16_t Machine;
  std::uint32_t Version;
  std::uint32_t Entry;
  std::uint32_t ProgramHeaderOffset;
  std::uint32_t SectionHeaderOffset;
  std::uint32_t Flags;
  std::uint16_t HeaderSize;
  std::uint16_t ProgramHeaderSize;
  std::uint16_t ProgramHeaderCount;
  std::uint16_t SectionHeaderSize;
  std::uint16_t SectionHeaderCount;
  std::uint16_t SectionNamesIndex;
};

/// The header of a 64-bit file.
struct Header64 {
  std::uint8_t Ident[kIdentBytes];
  std::uint16_t Type;
  std::uint16_t Machine;
  std::uint32_t Version;
  std::uint64_t Entry;
  std::uint64_t ProgramHeaderOffset;
  std::uint64_t SectionHeaderOffset;
  std::uint32_t Flags;
  std::uint16_t HeaderSize;
  std::uint16_t ProgramHeaderSize;
  std::uint16_t ProgramHeaderCount;
  std::uint16_t SectionHeaderSize;
  std::uint16_t SectionHeaderCount;
  std::uint16_t SectionNamesIndex;
};

/// A program header of a 32-bit file.
struct ProgramHeader32 {
  std::uint32_t Type;
  std::uint32_t Offset;
  std::uint32_t VirtualAddress;
  std::uint32_t PhysicalAddress;
  std::uint32_t FileSize;
  std::uint32_t MemorySize;
  std::uint32_t Flags;
  std::uint32_t Align;
};

/// A program header of a 64-bit file: the flags come second.
struct ProgramHeader64 {
  std::uint32_t Type;
  std::uint32_t Flags;
  std::uint64_t Offset;
  std::uint64_t VirtualAddress;
  std::uint64_t PhysicalAddress;
  std::uint64_t FileSize;
  std::uint64_t MemorySize;
  std::uint64_t Align;
};

// The sizes and the offsets the format gives, so that no compiler's padding
// can move a field.
static_assert(sizeof(Header32) == 52 && offsetof(Header32, Entry) == 24 && offsetof(Header32, Flags) == 36 &&
              offsetof(Header32, ProgramHeaderCount) == 44);
static_assert(sizeof(Header64) == 64 && offsetof(Header64, Entry) == 24 && offsetof(Header64, Flags) == 48 &&
              offsetof(Header64, ProgramHeaderCount) == 56);
static_assert(sizeof(ProgramHeader32) == 32 && offsetof(ProgramHeader32, PhysicalAddress) == 12 &&
              offsetof(ProgramHeader32, MemorySize) == 20);
static_assert(sizeof(ProgramHeader64) == 56 && offsetof(ProgramHeader64, Offset) == 8 &&
              offsetof(ProgramHeader64, PhysicalAddress) == 24 && offsetof(ProgramHeader64, MemorySize) == 40);

}  // namespace emuload::image::elf
