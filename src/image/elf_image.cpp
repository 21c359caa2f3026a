#include "image/elf_image.h"

#include <bit>
#include <concepts>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "image/elf_format.h"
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
  Swap(h.Type);
  Swap(h.Machine);
  Swap(h.Version);
  Swap(h.Entry);
  Swap(h.ProgramHeaderOffset);
  Swap(h.SectionHeaderOffset);
  Swap(h.Flags);
  Swap(h.HeaderSize);
  Swap(h.ProgramHeaderSize);
  Swap(h.ProgramHeaderCount);
  Swap(h.SectionHeaderSize);
  Swap(h.SectionHeaderCount);
  Swap(h.SectionNamesIndex);
}

/// Puts the fields of a program header into the other byte order.
template <typename ProgramHeader>
void SwapProgramHeader(ProgramHeader& p) {
  Swap(p.Type);
  Swap(p.Flags);
  Swap(p.Offset);
  Swap(p.VirtualAddress);
  Swap(p.PhysicalAddress);
  Swap(p.FileSize);
  Swap(p.MemorySize);
  Swap(p.Align);
}

/// The structures of one ELF class.
struct Elf32 {
  using Header = elf::Header32;
  using ProgramHeader = elf::ProgramHeader32;
};
struct Elf64 {
  using Header = elf::Header64;
  using ProgramHeader = elf::ProgramHeader64;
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
    case elf::kRelocatable:
      return "a relocatable object file, not an executable (link it first)";
    case elf::kSharedObject:
      return "a shared object, not an executable";
    case elf::kCore:
      return "a core dump, not an executable";
    default:
      return "an ELF file of type " + std::to_string(type) + ", not an executable";
  }
}

/// What an ELF file loads: its loadable segments with file bytes, and its entry.
struct Loadable {
  std::vector<Segment> Segments;
  std::uint64_t Entry = 0;
};

/// The loadable segments with file bytes, from the headers of a file of
/// class `Class`, checked as far as the file goes.
template <typename Class>
Result<Loadable, Refusal> SegmentsOf(FileBytes& file, bool swap) {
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
  if (header.Version != elf::kCurrentVersion) {
    return Refused("ELF version " + std::to_string(header.Version) + ", not 1");
  }
  if (header.HeaderSize != sizeof(Header)) {
    return Refused("an ELF header of " + std::to_string(header.HeaderSize) + " bytes, not " +
                   std::to_string(sizeof(Header)));
  }
  if (header.Type != elf::kExecutable) {
    return Refused(TypeFault(header.Type));
  }
  if (header.ProgramHeaderCount == 0) {
    return Refused("no program headers, so nothing to load");
  }
  if (header.ProgramHeaderCount == elf::kCountElsewhere) {
    return Refused("more program headers than the ELF header can count");
  }
  if (header.ProgramHeaderSize != sizeof(ProgramHeader)) {
    return Refused("program headers of " + std::to_string(header.ProgramHeaderSize) + " bytes, not " +
                   std::to_string(sizeof(ProgramHeader)));
  }
  if (!ReachRange(file, header.ProgramHeaderOffset, std::uint64_t{header.ProgramHeaderCount} * sizeof(ProgramHeader))) {
    return PastTheEnd(file, "the program header table");
  }
  std::vector<Segment> segments;
  for (unsigned i = 0; i < header.ProgramHeaderCount; ++i) {
    ProgramHeader entry{};
    std::memcpy(&entry, file.Bytes().data() + header.ProgramHeaderOffset + std::size_t{i} * sizeof entry, sizeof entry);
    if (swap) {
      SwapProgramHeader(entry);
    }
    if (entry.Type != elf::kLoad || entry.FileSize == 0) {
      continue;  // nothing in the file to program: other kinds, or memory alone (.bss)
    }
    if (entry.PhysicalAddress > kHighestAddress) {
      return Refused("a loadable segment lies above " + AddressText(kHighestAddress) +
                     ", the end of the 32-bit address space");
    }
    const std::string at = "the loadable segment at " + AddressText(entry.PhysicalAddress);
    if (entry.FileSize > entry.MemorySize) {
      return Refused(at + " has " + text::HexText(entry.FileSize, 0) + " bytes in the file but only " +
                     text::HexText(entry.MemorySize, 0) + " in memory");
    }
    if (entry.PhysicalAddress > kHighestAddress - (entry.FileSize - 1)) {
      return Refused(at + " runs past " + AddressText(kHighestAddress) + ", the end of the 32-bit address space");
    }
    if (!ReachRange(file, entry.Offset, entry.FileSize)) {
      return PastTheEnd(file, at + " (file offset " + text::HexText(entry.Offset, 0) + ")");
    }
    segments.push_back(Segment{entry.Offset, entry.PhysicalAddress, entry.FileSize});
  }
  return Loadable{std::move(segments), header.Entry};
}

/// The segments of any class and byte order.
Result<Loadable, Refusal> SegmentsOf(FileBytes& file) {
  if (!file.Reach(elf::kIdentBytes)) {
    return PastTheEnd(file, "the ELF identification");
  }
  const std::span<const std::uint8_t> ident = file.Bytes().first(elf::kIdentBytes);
  if (ident[elf::kVersionAt] != elf::kCurrentVersion) {
    return Refused("ELF version " + std::to_string(ident[elf::kVersionAt]) + ", not 1");
  }
  bool big_endian = false;
  switch (ident[elf::kDataAt]) {
    case elf::kLittleEndian:
      break;
    case elf::kBigEndian:
      big_endian = true;
      break;
    default:
      return Refused("unknown ELF byte order " + std::to_string(ident[elf::kDataAt]));
  }
  const bool swap = big_endian != (std::endian::native == std::endian::big);
  switch (ident[elf::kClassAt]) {
    case elf::kClass32:
      return SegmentsOf<Elf32>(file, swap);
    case elf::kClass64:
      return SegmentsOf<Elf64>(file, swap);
    default:
      return Refused("unknown ELF class " + std::to_string(ident[elf::kClassAt]) + " (1 is 32-bit, 2 is 64-bit)");
  }
}

/// Places the segments' bytes; as for records, a segment outside the window
/// is remembered and the rest still looked at, for the span of all their
/// addresses that the placement rule takes the base that loads them from.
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
    outside->DataSpan = placement.Given();
    return *outside;
  }
  if (placement.Bytes() == 0) {
    return Refused("it holds no data");
  }
  return placement.Summary();
}

}  // namespace

Result<Decoded, Refusal> DecodeElfOnce(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base) {
  const Result<Loadable, Refusal> loadable = SegmentsOf(file);
  if (!loadable) {
    return loadable.Error();
  }
  Result<Decoded, Refusal> placed = Place(file, loadable->Segments, memory, base);
  if (placed) {
    placed->Start = loadable->Entry;
  }
  return placed;
}

Result<Decoded, Refusal> DecodeElf(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base) {
  return DecodePlaced(memory, base, [&file](std::span<std::uint8_t> window, std::uint32_t window_base) {
    return DecodeElfOnce(file, window, window_base);
  });
}

}  // namespace emuload::image
