// Made-up ELF files for the tests, laid out field by field, so that no test
// needs a linker.
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emuload::testing {

/// One program header of a made-up file.
struct SegmentLayout {
  std::uint64_t Address = 0;  ///< physical: where its bytes are loaded
  std::vector<std::uint8_t> Bytes;
  std::uint64_t MemorySize = 0;  ///< 0: as many as its bytes
  std::uint64_t RunAddress = 0;  ///< virtual; 0: the physical address
  std::uint32_t Type = PT_LOAD;
};

/// A made-up ELF file: the header, the program headers and then the
/// segments' bytes, each field written in the file's own byte order.
struct ElfLayout {
  bool Wide = false;  ///< 64-bit
  bool BigEndian = false;
  std::uint16_t Type = ET_EXEC;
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
  out[EI_MAG0] = ELFMAG0;
  out[EI_MAG1] = ELFMAG1;
  out[EI_MAG2] = ELFMAG2;
  out[EI_MAG3] = ELFMAG3;
  out[EI_CLASS] = layout.Wide ? ELFCLASS64 : ELFCLASS32;
  out[EI_DATA] = big ? ELFDATA2MSB : ELFDATA2LSB;
  out[EI_VERSION] = EV_CURRENT;
  Put(out, offsetof(Header, e_type), layout.Type, sizeof(Header::e_type), big);
  Put(out, offsetof(Header, e_machine), EM_NONE, sizeof(Header::e_machine), big);
  Put(out, offsetof(Header, e_version), EV_CURRENT, sizeof(Header::e_version), big);
  Put(out, offsetof(Header, e_phoff), table, sizeof(Header::e_phoff), big);
  Put(out, offsetof(Header, e_ehsize), sizeof(Header), sizeof(Header::e_ehsize), big);
  Put(out, offsetof(Header, e_phentsize), sizeof(ProgramHeader), sizeof(Header::e_phentsize), big);
  Put(out, offsetof(Header, e_phnum), layout.Segments.size(), sizeof(Header::e_phnum), big);
  for (std::size_t i = 0; i < layout.Segments.size(); ++i) {
    const SegmentLayout& s = layout.Segments[i];
    const std::size_t at = table + i * sizeof(ProgramHeader);
    Put(out, at + offsetof(ProgramHeader, p_type), s.Type, sizeof(ProgramHeader::p_type), big);
    Put(out, at + offsetof(ProgramHeader, p_offset), data, sizeof(ProgramHeader::p_offset), big);
    Put(out, at + offsetof(ProgramHeader, p_vaddr), s.RunAddress != 0 ? s.RunAddress : s.Address,
        sizeof(ProgramHeader::p_vaddr), big);
    Put(out, at + offsetof(ProgramHeader, p_paddr), s.Address, sizeof(ProgramHeader::p_paddr), big);
    Put(out, at + offsetof(ProgramHeader, p_filesz), s.Bytes.size(), sizeof(ProgramHeader::p_filesz), big);
    Put(out, at + offsetof(ProgramHeader, p_memsz), s.MemorySize != 0 ? s.MemorySize : s.Bytes.size(),
        sizeof(ProgramHeader::p_memsz), big);
    out.insert(out.end(), s.Bytes.begin(), s.Bytes.end());
    data += s.Bytes.size();
  }
  return out;
}

}  // namespace elf_builder

/// The bytes of the file that `layout` describes.
inline std::vector<std::uint8_t> MakeElf(const ElfLayout& layout) {
  return layout.Wide ? elf_builder::Build<Elf64_Ehdr, Elf64_Phdr>(layout)
                     : elf_builder::Build<Elf32_Ehdr, Elf32_Phdr>(layout);
}

}  // namespace emuload::testing
