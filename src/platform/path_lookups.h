#pragma once

#include <string>
#include <vector>

namespace emuload::platform {

/// One step of reaching a file by its path: the name looked up in a folder.
struct Lookup {
  std::string Folder;   ///< as a path ("." for the working directory)
  std::string Name;     ///< a folder on the way, a symlink, or the file itself
  bool IsFile = false;  ///< the last name, which no symlink leads on from
  bool operator==(const Lookup&) const = default;
};

/// Every lookup that reaching `path` takes as things are now: each folder
/// on the way and the name in it, following symlinks (of folders and of the
/// file) into the folders they lead to. Where a name is missing, or leads
/// nowhere (a file where a folder is needed, a loop of symlinks), the list
/// ends with that lookup: that name appearing is the next thing to happen.
/// The folders are the real ones, no symlink among them, so ".." after one
/// is its real parent.
[[nodiscard]] std::vector<Lookup> LookupsOf(const std::string& path);

}  // namespace emuload::platform
