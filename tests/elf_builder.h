// Made-up ELF files for the tests, laid out field by field, so that no test
// needs a linker.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "image/elf_format.h"

namespace emuload::testing {

namespace elf = image::elf;

/// One program header of a made-up file.
struct SegmentLayout {
  std::uint64_t Address = 0;  ///< physical: where its bytes are loaded
  std::vector<std::uint8_t> Bytes;
  std::uint64_t MemorySize = 0;  ///< 0: as many as its bytes
  std::uint64_t RunAddress = 0;  ///< virtual; 0: the physical address
  std::uint32_t Type = elf::kLoad;
};

/// A made-up ELF file: the header, the program headers and then the
/// segments' bytes, each field written in the file's own byte order.
struct ElfLayout {
  bool Wide = false;  ///< 64-bit
  bool BigEndian = false;
  std::uint16_t Type = elf::kExecutable;
  std::vector<SegmentLayout> Segments;
};

namespace elf_builder {

inline void Put(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, std::size_t size,
                bool big_endian) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t shift = 8 * (big_endian ? size - 1 - i : i);
    out[at + i] = static_cast<std::uint8_t>(value >> shift);
  }
}

template <typename Header, typename ProgramHeader>
std::vector<std::uint8_t> Build(const ElfLayout& layout) {
  const bool big = layout.BigEndian;
  const std::size_t table = sizeof(Header);
  std::size_t data = table + layout.Segments.size() * sizeof(ProgramHeader);
  std::vector<std::uint8_t> out(data);
  std::copy(std::begin(elf::kMagic), std::end(elf::kMagic), out.begin());
  out[elf::kClassAt] = layout.Wide ? elf::kClass64 : elf::kClass32;
  out[elf::kDataAt] = big ? elf::kBigEndian : elf::kLittleEndian;
  out[elf::kVersionAt] = elf::kCurrentVersion;
  Put(out, offsetof(Header, Type), layout.Type, sizeof(Header::Type), big);
  Put(out, offsetof(Header, Machine), elf::kNoMachine, sizeof(Header::Machine), big);
  Put(out, offsetof(Header, Version), elf::kCurrentVersion, sizeof(Header::Version), big);
  Put(out, offsetof(Header, ProgramHeaderOffset), table, sizeof(Header::ProgramHeaderOffset), big);
  Put(out, offsetof(Header, HeaderSize), sizeof(Header), sizeof(Header::HeaderSize), big);
  Put(out, offsetof(Header, ProgramHeaderSize), sizeof(ProgramHeader), sizeof(Header::ProgramHeaderSize), big);
  Put(out, offsetof(Header, ProgramHeaderCount), layout.Segments.size(), sizeof(Header::ProgramHeaderCount), big);
  for (std::size_t i = 0; i < layout.Segments.size(); ++i) {
    const SegmentLayout& s = layout.Segments[i];
    const std::size_t at = table + i * sizeof(ProgramHeader);
    Put(out, at + offsetof(ProgramHeader, Type), s.Type, sizeof(ProgramHeader::Type), big);
    Put(out, at + offsetof(ProgramHeader, Offset), data, sizeof(ProgramHeader::Offset), big);
    Put(out, at + offsetof(ProgramHeader, VirtualAddress), s.RunAddress != 0 ? s.RunAddress : s.Address,
        sizeof(ProgramHeader::VirtualAddress), big);
    Put(out, at + offsetof(ProgramHeader, PhysicalAddress), s.Address, sizeof(ProgramHeader::PhysicalAddress), big);
    Put(out, at + offsetof(ProgramHeader, FileSize), s.Bytes.size(), sizeof(ProgramHeader::FileSize), big);
    Put(out, at + offsetof(ProgramHeader, MemorySize), s.MemorySize != 0 ? s.MemorySize : s.Bytes.size(),
        sizeof(ProgramHeader::MemorySize), big);
    out.insert(out.end(), s.Bytes.begin(), s.Bytes.end());
    data += s.Bytes.size();
  }
  return out;
}

}  // namespace elf_builder

/// The bytes of the file that `layout` describes.
inline std::vector<std::uint8_t> MakeElf(const ElfLayout& layout) {
  return layout.Wide ? elf_builder::Build<elf::Header64, elf::ProgramHeader64>(layout)
                     : elf_builder::Build<elf::Header32, elf::ProgramHeader32>(layout);
}

}  // namespace emuload::testing
