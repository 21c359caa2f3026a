#include "refusal_checks.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "require.h"

namespace emuload::fuzz {
namespace {

/// The refusals of a file of records as a whole, which name no line, but
/// for each format's own refusal of a file without its end record.
constexpr std::array<std::string_view, 2> kWholeFileReasons = {
    "it holds no data",
    "larger than any 8K image needs",
};

/// Whether `reason` is a refusal of a file of records as a whole.
bool IsWholeFileReason(std::string_view reason, std::span<const image::FormatEntry> formats) {
  return std::find(kWholeFileReasons.begin(), kWholeFileReasons.end(), reason) != kWholeFileReasons.end() ||
         std::any_of(formats.begin(), formats.end(), [reason](const image::FormatEntry& entry) {
           return entry.Dialect != nullptr && entry.Dialect->Ends != nullptr && entry.Dialect->NoEnd == reason;
         });
}

constexpr std::string_view kOutside = ", outside ";
constexpr std::string_view kRecordOutside = "data at address ";
constexpr std::string_view kSegmentOutside = "the loadable segment at ";
constexpr std::string_view kOverlap = "overlapping segments give address ";

/// Reads "0x" and upper-case hex digits off the front of `text`.
std::optional<std::uint64_t> TakeHex(std::string_view& text) {
  constexpr unsigned kHexRadix = 16;
  constexpr std::size_t kMostDigits = 16;
  constexpr int kLetterValue = 10;
  if (!text.starts_with("0x")) {
    return std::nullopt;
  }
  text.remove_prefix(2);
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; digits < text.size(); ++digits) {
    const char ch = text[digits];
    int digit = -1;
    if (ch >= '0' && ch <= '9') {
      digit = ch - '0';
    } else if (ch >= 'A' && ch <= 'F') {
      digit = ch - 'A' + kLetterValue;
    } else {
      break;
    }
    value = value * kHexRadix + static_cast<unsigned>(digit);
  }
  if (digits == 0 || digits > kMostDigits) {
    return std::nullopt;
  }
  text.remove_prefix(digits);
  return value;
}

bool Take(std::string_view& text, std::string_view lead) {
  if (!text.starts_with(lead)) {
    return false;
  }
  text.remove_prefix(lead.size());
  return true;
}

/// Addresses First to Last, as a refusal names them.
struct Span {
  std::uint64_t First = 0;
  std::uint64_t Last = 0;
};

/// "0xB-0xC" off the front of `text`.
std::optional<Span> TakeSpan(std::string_view& text) {
  const std::optional<std::uint64_t> first = TakeHex(text);
  if (!first || !Take(text, "-")) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> last = TakeHex(text);
  if (!last) {
    return std::nullopt;
  }
  return Span{*first, *last};
}

bool Inside(Span span, std::uint32_t base) {
  return span.First >= base && span.Last >= span.First && span.Last - base < kWindowBytes;
}

/// Stops unless `rest` is "B-C" with B-C the window at `base`, and then
/// nothing, or `tail_lead` and more when that is not empty.
void RequireWindow(std::string_view rest, std::uint32_t base, std::string_view tail_lead, const std::string& reason) {
  const std::optional<Span> window = TakeSpan(rest);
  Require(window && window->First == base && window->Last == std::uint64_t{base} + kWindowBytes - 1 &&
              (rest.empty() || (!tail_lead.empty() && rest.starts_with(tail_lead))),
          "a refusal of data outside the window names another window than -base=" + std::to_string(base) + ": '" +
              reason + "'");
}

void RequireSuggestion(const image::Refusal& refusal, bool outside, std::uint32_t base) {
  if (!refusal.SuggestedBase) {
    return;
  }
  Require(outside,
          "a base is suggested for a refusal that is not of data outside the window: '" + refusal.Reason + "'");
  Require(*refusal.SuggestedBase % kWindowBytes == 0 && *refusal.SuggestedBase != base,
          "the suggested base " + std::to_string(*refusal.SuggestedBase) +
              " is not another 8 KB-aligned window than -base=" + std::to_string(base));
}

/// The text of line `number` (from 1) of `file`, with lines ended by LF, CR LF or CR.
std::optional<std::string_view> LineOf(std::span<const std::uint8_t> file, std::size_t number) {
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  std::size_t at = 0;
  for (std::size_t line = 1;; ++line) {
    if (at == text.size()) {
      return std::nullopt;  // a line end at the very end starts no further line
    }
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    if (line == number) {
      return text.substr(at, end - at);
    }
    if (end == text.size()) {
      return std::nullopt;
    }
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
}

}  // namespace

void CheckRecordRefusal(const image::Refusal& refusal, std::span<const std::uint8_t> file, std::uint32_t base,
                        std::span<const image::FormatEntry> formats) {
  Require(!refusal.Reason.empty(), "a refusal without a reason");
  if (refusal.Line == 0) {
    Require(IsWholeFileReason(refusal.Reason, formats), "a refusal names no line: '" + refusal.Reason + "'");
  } else {
    const std::optional<std::string_view> line = LineOf(file, refusal.Line);
    Require(line.has_value(), "a refusal names line " + std::to_string(refusal.Line) + ", past the file's end");
    Require(line->find_first_not_of(" \t") != std::string_view::npos,
            "a refusal names line " + std::to_string(refusal.Line) + ", which is blank: '" + refusal.Reason + "'");
  }
  const bool outside = refusal.Reason.find(kOutside) != std::string::npos;
  if (outside) {
    std::string_view rest = refusal.Reason;
    Require(Take(rest, kRecordOutside),
            "data outside the window not named as data at an address: '" + refusal.Reason + "'");
    const std::optional<std::uint64_t> address = TakeHex(rest);
    Require(address && Take(rest, kOutside), "data outside the window without its address: '" + refusal.Reason + "'");
    Require(!Inside({*address, *address}, base), "data inside the window is refused: '" + refusal.Reason + "'");
    RequireWindow(rest, base, {}, refusal.Reason);
  }
  RequireSuggestion(refusal, outside, base);
}

void CheckElfRefusal(const image::Refusal& refusal, std::uint32_t base) {
  Require(!refusal.Reason.empty(), "a refusal without a reason");
  Require(refusal.Line == 0, "a refusal of an ELF file names line " + std::to_string(refusal.Line));
  std::string_view rest = refusal.Reason;
  const bool outside = refusal.Reason.find(kOutside) != std::string::npos;
  if (outside) {
    Require(Take(rest, kSegmentOutside), "data outside the window not named by its segment: '" + refusal.Reason + "'");
    const std::optional<Span> segment = TakeSpan(rest);
    Require(segment && Take(rest, kOutside) && segment->First <= segment->Last,
            "a segment outside the window without its addresses: '" + refusal.Reason + "'");
    Require(!Inside(*segment, base), "a segment inside the window is refused: '" + refusal.Reason + "'");
    RequireWindow(rest, base, " (", refusal.Reason);
  } else if (Take(rest, kOverlap)) {
    const std::optional<std::uint64_t> address = TakeHex(rest);
    Require(address && Inside({*address, *address}, base),
            "an overlap names no address inside the window: '" + refusal.Reason + "'");
  }
  RequireSuggestion(refusal, outside, base);
}

}  // namespace emuload::fuzz
