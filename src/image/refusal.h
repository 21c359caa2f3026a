#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "image/address_range.h"
#include "image/format.h"

namespace emuload::image {

/// What kind of refusal it is: whether the file is wrong, or not yet whole,
/// or could not be had at all.
enum class RefusalKind {
  Unusable,    ///< the file is wrong as it stands
  Unfinished,  ///< records without a record that ends them: a file still being written, or cut short
  CannotOpen,  ///< the file cannot be opened (`Reason`: the system's reason)
  ReadFailed,  ///< a read failed once the file was open (`ErrorNumber`: the system's number)
  BadSetting,  ///< a setting that cannot be used with this file (a -base= whose window passes 32 bits)
};

/// Why an image file cannot be programmed.
struct Refusal {
  Format Kind = Format::Raw;  ///< what the file was read as
  std::string Reason;         ///< what is wrong, without the line ("wrong checksum 0x1F, the record needs 0x1E")
  std::size_t Line = 0;       ///< the line of a record file that is wrong; 0 for the file as a whole
  /// The `-base` that loads the file, when its data lies outside the board's
  /// window but all of it in one 8 KB-aligned window, and the file is
  /// otherwise right.
  std::optional<std::uint32_t> SuggestedBase;
  RefusalKind Why = RefusalKind::Unusable;
  /// What to type instead, when the refusal knows ("-format=raw programs it as raw bytes").
  std::string Hint = {};
  /// The system's error number of a file that could not be opened or read.
  int ErrorNumber = 0;
  /// What the file is, when that is why it is refused ("an o65 object
  /// file"): the reason follows it where it stands alone, and the console's
  /// line, which names the format itself, leaves it out.
  std::string What = {};
  /// For data outside the window: the lowest and highest image address the
  /// file gives, inside the window or not, from which the placement rule
  /// (`DecodePlaced`) tells the base that would load it.
  std::optional<AddressRange> DataSpan = std::nullopt;
};

/// The reason with the suggested base and the hint, if any:
/// "data at address 0xFFFE, outside 0x0000-0x1FFF; -base=0xE000 loads it".
[[nodiscard]] std::string ExplainedReason(const Refusal& refusal);

/// The reason as it stands alone: "line 3: " and the explained reason, or
/// the explained reason alone for the file as a whole.
[[nodiscard]] std::string RefusalText(const Refusal& refusal);

/// The console's line: "bad Intel HEX file, line 3: ...", "bad o65 object
/// file, not an image (...)", the format named once.
[[nodiscard]] std::string ConsoleRefusal(const Refusal& refusal);

}  // namespace emuload::image
