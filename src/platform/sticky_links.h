#pragma once

#include <string>

#include "base/result.h"

namespace emuload::platform {

/// Whether this user may follow every symlink that reaching `path` passes
/// (in its folders, at its end, and in what they point to), by the rule of
/// the kernel's fs.protected_symlinks, whatever that setting is: a link in
/// a sticky folder that others may write is followed only when it belongs
/// to this user or to the folder's owner, since anyone may make a link
/// there and point it at this user's files. Checked before a file that the
/// program writes (the trace, the board's memory file) is opened or made.
/// Gives the failure that names the link and why (EACCES), or a failure of
/// the walk itself (ELOOP for a loop); a part that does not exist ends the
/// walk well.
[[nodiscard]] Status CheckLinksOnPath(const std::string& path);

/// The same rule for the one symlink `link` (its own folder's), for a
/// caller that follows links itself, at the moment it follows this one.
[[nodiscard]] Status CheckLinkFollowable(const std::string& link);

}  // namespace emuload::platform
