#include "load_checks.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "image/format.h"
#include "image/format_table.h"
#include "refusal_checks.h"
#include "require.h"

namespace emuload::fuzz {
namespace {

using image::Format;
using image::LoadedImage;

/// The highest base whose 8 KB window ends within 32-bit image addresses.
constexpr std::uint32_t kHighestBase = 0xFFFFE000;

/// How much of a file's head tells its format.
constexpr std::size_t kHeadBytes = 8192;

bool SameImage(const LoadedImage& a, const LoadedImage& b) {
  return a.Kind == b.Kind && a.Memory == b.Memory && a.Ranges == b.Ranges && a.Bytes == b.Bytes &&
         a.Warnings == b.Warnings;
}

bool SameRefusal(const image::Refusal& a, const image::Refusal& b) {
  return a.Kind == b.Kind && a.Reason == b.Reason && a.Line == b.Line && a.SuggestedBase == b.SuggestedBase;
}

bool AllZero(const LoadedImage& image, std::size_t from, std::size_t to) {
  return std::all_of(image.Memory.begin() + static_cast<std::ptrdiff_t>(from),
                     image.Memory.begin() + static_cast<std::ptrdiff_t>(to),
                     [](std::uint8_t byte) { return byte == 0; });
}

/// The image's ranges against the window and its memory: in order, apart,
/// inside base to base + 8191, counting its bytes, zeros between them.
void CheckRanges(const LoadedImage& image, std::uint32_t base) {
  const std::uint64_t window_last = std::uint64_t{base} + kWindowBytes - 1;
  std::size_t bytes = 0;
  std::size_t zeros_from = 0;  // the board address after the last range
  std::optional<std::uint64_t> previous_last;
  for (const image::AddressRange& range : image.Ranges) {
    Require(range.First <= range.Last, "a range ends before it begins");
    Require(range.First >= base && range.Last <= window_last,
            "a range outside the window at -base=" + std::to_string(base) + ": " + std::to_string(range.First) + "-" +
                std::to_string(range.Last));
    Require(!previous_last || range.First > *previous_last + 1,
            "ranges out of order, overlapping or neighbours not merged");
    Require(AllZero(image, zeros_from, range.First - base), "the memory holds a byte where the file gives none");
    bytes += range.Last - range.First + 1;
    zeros_from = range.Last - base + 1;
    previous_last = range.Last;
  }
  Require(AllZero(image, zeros_from, kWindowBytes), "the memory holds a byte past the last range");
  Require(image.Bytes == bytes,
          "the image counts " + std::to_string(image.Bytes) + " bytes but its ranges hold " + std::to_string(bytes));
}

/// A raw file: its bytes from offset `base` on, as far as the window goes.
void CheckRaw(const LoadedImage& image, std::span<const std::uint8_t> file, std::uint32_t base) {
  const std::size_t given = file.size() > base ? std::min<std::size_t>(file.size() - base, kWindowBytes) : 0;
  Require(image.Bytes == given, "a raw image of " + std::to_string(file.size()) + " bytes at -base=" +
                                    std::to_string(base) + " counts " + std::to_string(image.Bytes));
  Require(std::equal(image.Memory.begin(), image.Memory.begin() + static_cast<std::ptrdiff_t>(given),
                     file.begin() + static_cast<std::ptrdiff_t>(given == 0 ? 0 : base)),
          "a raw image's memory is not its file from -base= on");
}

/// A file of records or ELF, loaded again with its lowest address as the
/// base: the same bytes at the same image addresses.
void CheckMoved(const LoadedImage& image, std::span<const std::uint8_t> file, std::uint32_t base, const Loader& load) {
  Require(image.Bytes > 0, "a file is accepted that gives no byte");
  if (!image.Warnings.empty()) {
    Require(false, "a warning for a file that is not raw: " + image.Warnings.front());
  }
  const std::uint64_t lowest = image.Ranges.front().First;
  if (lowest == base || lowest > std::numeric_limits<std::uint32_t>::max()) {
    return;
  }
  const auto moved_base = static_cast<std::uint32_t>(lowest);
  const Loading moved = load(file, moved_base);
  Require(moved.Ok(), "a file that loads at -base=" + std::to_string(base) + " is refused at its lowest address " +
                          std::to_string(moved_base) + (moved.Ok() ? "" : ": " + moved.Error().Reason));
  Require(moved->Ranges == image.Ranges && moved->Bytes == image.Bytes, "the image addresses change with the base");
  for (const image::AddressRange& range : image.Ranges) {
    for (std::uint64_t address = range.First; address <= range.Last; ++address) {
      if (moved->Memory[address - moved_base] != image.Memory[address - base]) {
        Require(false, "an image address holds another byte at another base: " + std::to_string(address));
      }
    }
  }
}

void CheckRefused(const image::Refusal& refusal, std::span<const std::uint8_t> file, std::uint32_t base,
                  const Loader& load, std::span<const image::FormatEntry> formats) {
  const image::FormatEntry& entry = image::EntryOf(refusal.Kind, formats);
  if (entry.Fallback) {
    // For a raw file the base is a file offset: one that ends before it programs nothing.
    Require(base > 0 && file.size() <= base, "a raw file is refused: " + refusal.Reason);
    return;
  }
  if (refusal.Why == image::RefusalKind::BadSetting) {
    // A base whose window passes 32 bits, for a file of image addresses.
    Require(entry.HasAddresses && base > kHighestBase, "a setting is refused that the file can take");
    return;
  }
  if (entry.Word.empty()) {
    return;  // no image at all, refused by name whatever the base
  }
  if (refusal.Kind == Format::Elf) {
    CheckElfRefusal(refusal, base);
  } else if (entry.Dialect != nullptr) {
    CheckRecordRefusal(refusal, file, base, formats);
  } else {
    Require(!refusal.Reason.empty(), "a refusal without a reason");
  }
  if (refusal.SuggestedBase) {
    const Loading suggested = load(file, *refusal.SuggestedBase);
    Require(suggested.Ok(), "the suggested -base=" + std::to_string(*refusal.SuggestedBase) +
                                " does not load the file" + (suggested.Ok() ? "" : ": " + suggested.Error().Reason));
    CheckRanges(*suggested, *refusal.SuggestedBase);
  }
}

}  // namespace

Loading LoadAsTheProgramDoes(std::span<const std::uint8_t> file, std::uint32_t base) {
  return image::LoadImage(file, base);
}

void CheckLoad(std::span<const std::uint8_t> file, std::uint32_t base, const Loader& load,
               std::span<const image::FormatEntry> formats) {
  const Loading first = load(file, base);
  const Loading again = load(file, base);
  const Format format = image::FormatOf(file.first(std::min(file.size(), kHeadBytes)), formats);
  Require(first.Ok() == again.Ok(), "the same file is loaded once and refused once");
  if (!first.Ok()) {
    Require(SameRefusal(first.Error(), again.Error()), "the same file is refused for different reasons");
    Require(first.Error().Kind == format, "a refusal says another format than the file's head tells");
    CheckRefused(first.Error(), file, base, load, formats);
    return;
  }
  Require(SameImage(*first, *again), "two loadings of the same file give different images");
  Require(first->Kind == format, "a file is loaded as another format than its head tells");
  CheckRanges(*first, base);
  if (image::EntryOf(format, formats).Fallback) {
    CheckRaw(*first, file, base);
  } else {
    CheckMoved(*first, file, base, load);
  }
}

}  // namespace emuload::fuzz
