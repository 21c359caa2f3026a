#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace emuload::board {

/// The temporary file of a save, beside the memory file: its name, this
/// mark, then six letters and digits. Only a save makes such names, so a
/// leftover of a killed save is known by its name alone.
inline constexpr std::string_view kTempMark = ".emuload-";
/// The six characters that make a temporary name unique (mkstemp's pattern).
inline constexpr std::string_view kTempUnique = "XXXXXX";
/// The letters and digits of the unique part, as mkstemp picks them too.
inline constexpr std::string_view kTempLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
/// Names tried for the temporary file before giving up.
inline constexpr int kNameAttempts = 100;
/// Characters that a temporary name adds to the memory file's name.
inline constexpr std::size_t kTempAdded = kTempMark.size() + kTempUnique.size();

/// `target` with the mark and six random letters and digits.
[[nodiscard]] std::string TempName(const std::string& target);

/// Whether `entry` (a name in the memory file's directory) is the name of a
/// temporary file of a save of the memory file called `name`.
[[nodiscard]] bool IsTempNameOf(std::string_view entry, std::string_view name);

}  // namespace emuload::board
