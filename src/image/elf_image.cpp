#include "image/elf_image.h"

#include <elf.h>

#include <bit>
#include <concepts>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "image/hex_text.h"
#include "image/placement.h"
#include "text/numbers.h"

namespace emuload::image {
namespace {

/// The most of a file read for its headers and segments: far more than any
/// 8 KB image needs, even with debugging sections between them.
constexpr std::size_t kMaxElfRead = std::size_t{64} << 20;
constexpr int kByteDigits = 2;
/// Image addresses are 32 bits wide, whatever the ELF class.
constexpr std::uint64_t kHighestAddress = 0xFFFFFFFF;
constexpr unsigned kBitsPerByte = 8;
constexpr unsigned kByteMask = 0xFF;

template <std::unsigned_integral T>
void Swap(T& value) {
  T swapped = 0;
  T rest = value;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    swapped = static_cast<T>((swapped << kBitsPerByte) | (rest & kByteMask));
    rest = static_cast<T>(rest >> kBitsPerByte);
  }
  value = swapped;
}

/// Puts the fields of an ELF header into the other byte order.
template <typename Header>
void SwapHeader(Header& h) {
  Swap(h.e_type);
  Swap(h.e_machine);
  Swap(h.e_version);
  Swap(h.e_entry);
  Swap(h.e_phoff);
  Swap(h.e_shoff);
  Swap(h.e_flags);
  Swap(h.e_ehsize);
  Swap(h.e_phentsize);
  Swap(h.e_phnum);
  Swap(h.e_shentsize);
  Swap(h.e_shnum);
  Swap(h.e_shstrndx);
}

/// Puts the fields of a program header into the other byte order.
template <typename ProgramHeader>
void SwapProgramHeader(ProgramHeader& p) {
  Swap(p.p_type);
  Swap(p.p_flags);
  Swap(p.p_offset);
  Swap(p.p_vaddr);
  Swap(p.p_paddr);
  Swap(p.p_filesz);
  Swap(p.p_memsz);
  Swap(p.p_align);
}

/// The structures of one ELF class.
struct Elf32 {
  using Header = Elf32_Ehdr;
  using ProgramHeader = Elf32_Phdr;
};
struct Elf64 {
  using Header = Elf64_Ehdr;
  using ProgramHeader = Elf64_Phdr;
};

/// A loadable segment with bytes in the file, in the terms of either class.
struct Segment {
  std::uint64_t Offset = 0;    ///< where its bytes begin in the file
  std::uint64_t Address = 0;   ///< its physical address: where its bytes are loaded
  std::uint64_t FileSize = 0;  ///< its bytes in the file
};

Refusal Refused(std::string reason) { return Refusal{Format::Elf, std::move(reason), 0, std::nullopt}; }

/// Why `end` bytes of the file cannot be had, for `what`.
Refusal PastTheEnd(const FileBytes& file, const std::string& what) {
  if (file.Ended()) {
    return Refused(what + " runs past the end of the file");
  }
  return Refused(what + " lies past the first " + std::to_string(kMaxElfRead >> 20) + " MB of the file");
}

/// Whether the file's bytes from `offset` for `size` bytes can be had.
bool ReachRange(FileBytes& file, std::uint64_t offset, std::uint64_t size) {
  if (offset > kMaxElfRead || size > kMaxElfRead - offset) {
    file.Reach(kMaxElfRead);
    return false;
  }
  return file.Reach(static_cast<std::size_t>(offset + size));
}

std::string TypeFault(unsigned type) {
  switch (type) {
    case ET_REL:
      return "a relocatable object file, not an executable (link it first)";
    case ET_DYN:
      return "a shared object, not an executable";
    case ET_CORE:
      return "a core dump, not an executable";
    default:
      return "an ELF file of type " + std::to_string(type) + ", not an executable";
  }
}

/// The loadable segments with file bytes, from the headers of a file of
/// class `Class`, checked as far as the file goes.
template <typename Class>
Result<std::vector<Segment>, Refusal> SegmentsOf(FileBytes& file, bool swap) {
  using Header = typename Class::Header;
  using ProgramHeader = typename Class::ProgramHeader;
  if (!file.Reach(sizeof(Header))) {
    return PastTheEnd(file, "the ELF header");
  }
  Header header{};
  std::memcpy(&header, file.Bytes().data(), sizeof header);
  if (swap) {
    SwapHeader(header);
  }
  if (header.e_version != EV_CURRENT) {
    return Refused("ELF version " + std::to_string(header.e_version) + ", not 1");
  }
  if (header.e_ehsize != sizeof(Header)) {
    return Refused("an ELF header of " + std::to_string(header.e_ehsize) + " bytes, not " +
                   std::to_string(sizeof(Header)));
  }
  if (header.e_type != ET_EXEC) {
    return Refused(TypeFault(header.e_type));
  }
  if (header.e_phnum == 0) {
    return Refused("no program headers, so nothing to load");
  }
  if (header.e_phnum == PN_XNUM) {
    return Refused("more program headers than the ELF header can count");
  }
  if (header.e_phentsize != sizeof(ProgramHeader)) {
    return Refused("program headers of " + std::to_string(header.e_phentsize) + " bytes, not " +
                   std::to_string(sizeof(ProgramHeader)));
  }
  if (!ReachRange(file, header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ProgramHeader))) {
    return PastTheEnd(file, "the program header table");
  }
  std::vector<Segment> segments;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    ProgramHeader entry{};
    std::memcpy(&entry, file.Bytes().data() + header.e_phoff + std::size_t{i} * sizeof entry, sizeof entry);
    if (swap) {
      SwapProgramHeader(entry);
    }
    if (entry.p_type != PT_LOAD || entry.p_filesz == 0) {
      continue;  // nothing in the file to program: other kinds, or memory alone (.bss)
    }
    if (entry.p_paddr > kHighestAddress) {
      return Refused("a loadable segment lies above " + AddressText(kHighestAddress) +
                     ", the end of the 32-bit address space");
    }
    const std::string at = "the loadable segment at " + AddressText(entry.p_paddr);
    if (entry.p_filesz > entry.p_memsz) {
      return Refused(at + " has " + text::HexText(entry.p_filesz, 0) + " bytes in the file but only " +
                     text::HexText(entry.p_memsz, 0) + " in memory");
    }
    if (entry.p_paddr > kHighestAddress - (entry.p_filesz - 1)) {
      return Refused(at + " runs past " + AddressText(kHighestAddress) + ", the end of the 32-bit address space");
    }
    if (!ReachRange(file, entry.p_offset, entry.p_filesz)) {
      return PastTheEnd(file, at + " (file offset " + text::HexText(entry.p_offset, 0) + ")");
    }
    segments.push_back(Segment{entry.p_offset, entry.p_paddr, entry.p_filesz});
  }
  return segments;
}

/// The segments of any class and byte order.
Result<std::vector<Segment>, Refusal> SegmentsOf(FileBytes& file) {
  if (!file.Reach(EI_NIDENT)) {
    return PastTheEnd(file, "the ELF identification");
  }
  const std::span<const std::uint8_t> ident = file.Bytes().first(EI_NIDENT);
  if (ident[EI_VERSION] != EV_CURRENT) {
    return Refused("ELF version " + std::to_string(ident[EI_VERSION]) + ", not 1");
  }
  bool big_endian = false;
  switch (ident[EI_DATA]) {
    case ELFDATA2LSB:
      break;
    case ELFDATA2MSB:
      big_endian = true;
      break;
    default:
      return Refused("unknown ELF byte order " + std::to_string(ident[EI_DATA]));
  }
  const bool swap = big_endian != (std::endian::native == std::endian::big);
  switch (ident[EI_CLASS]) {
    case ELFCLASS32:
      return SegmentsOf<Elf32>(file, swap);
    case ELFCLASS64:
      return SegmentsOf<Elf64>(file, swap);
    default:
      return Refused("unknown ELF class " + std::to_string(ident[EI_CLASS]) + " (1 is 32-bit, 2 is 64-bit)");
  }
}

/// Places the segments' bytes; as for records, a segment outside the window
/// is remembered and the rest still looked at, for the base that loads them.
Result<Decoded, Refusal> Place(const FileBytes& file, const std::vector<Segment>& segments,
                               std::span<std::uint8_t> memory, std::uint32_t base) {
  Placement placement(memory, base);
  std::optional<Refusal> outside;
  for (const Segment& segment : segments) {
    const std::uint64_t last = segment.Address + (segment.FileSize - 1);
    if (!placement.Inside(segment.Address, last)) {
      placement.NoteGiven(segment.Address, last);
      if (!outside) {
        std::string reason = "the loadable segment at " + AddressText(segment.Address) + "-" + AddressText(last) +
                             ", outside " + placement.WindowText();
        if (segment.Offset == 0) {
          reason += " (it holds the file's own ELF headers, which GNU ld -n or a linker script's PHDRS leave out)";
        }
        outside = Refused(reason);
      }
      continue;
    }
    for (std::uint64_t i = 0; i < segment.FileSize; ++i) {
      const std::uint8_t byte = file.Bytes()[segment.Offset + i];
      if (placement.Put(segment.Address + i, byte) == Placement::Outcome::Conflict) {
        if (outside) {
          return *outside;
        }
        return Refused("overlapping segments give address " + AddressText(segment.Address + i) + " both " +
                       text::HexText(placement.Held(segment.Address + i), kByteDigits) + " and " +
                       text::HexText(byte, kByteDigits));
      }
    }
  }
  if (outside) {
    outside->SuggestedBase = placement.WindowHoldingAll();
    return *outside;
  }
  if (placement.Bytes() == 0) {
    return Refused("it holds no data");
  }
  return placement.Summary();
}

}  // namespace

Result<Decoded, Refusal> DecodeElf(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base) {
  const Result<std::vector<Segment>, Refusal> segments = SegmentsOf(file);
  if (!segments) {
    return segments.Error();
  }
  Result<Decoded, Refusal> decoded = Place(file, *segments, memory, base);
  if (decoded || !decoded.Error().SuggestedBase) {
    return decoded;
  }
  // The suggestion stands only if the segments load with it.
  std::vector<std::uint8_t> trial(memory.size());
  Refusal refusal = decoded.Error();
  if (!Place(file, *segments, trial, *refusal.SuggestedBase)) {
    refusal.SuggestedBase.reset();
  }
  return refusal;
}

}  // namespace emuload::image
