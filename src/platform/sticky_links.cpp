#include "platform/sticky_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <vector>

namespace emuload::platform {
namespace {

/// Symlinks followed on one path before giving up, as the kernel does.
constexpr int kMaxLinks = 40;
/// The longest link target read.
constexpr std::size_t kMaxTarget = 4096;

/// The components of `path`, without empty ones.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t slash = path.find('/', at);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > at) {
      parts.push_back(path.substr(at, end - at));
    }
    at = end + 1;
  }
  return parts;
}

/// Whether a link of `link_owner` in the folder of `folder` may be followed
/// by this user.
bool MayFollow(uid_t link_owner, const struct stat& folder) {
  const bool sticky_and_open = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !sticky_and_open || link_owner == ::geteuid() || link_owner == folder.st_uid;
}

/// Why the link `link` of `owner` in the folder `folder` is not followed.
std::string RefusedLink(const std::string& link, uid_t owner, const std::string& folder) {
  std::string reason = "the symlink " + link;
  reason += " (of user " + std::to_string(owner) + ") is in ";
  reason += folder;
  reason +=
      ", a sticky folder that anyone may write, and belongs neither to you nor to the folder's owner; it is "
      "not followed, since anyone could point it at a file of yours";
  return reason;
}

/// Whether the link `link` of `info`, in the folder `folder`, may be followed.
Status Followable(const std::string& link, const struct stat& info, const std::string& folder) {
  struct stat holder {};
  if (::stat(folder.c_str(), &holder) != 0) {
    return SystemFailure(folder, errno);
  }
  if (!MayFollow(info.st_uid, holder)) {
    return Failure{RefusedLink(link, info.st_uid, folder), EACCES};
  }
  return {};
}

Status CheckWalk(const std::string& path, int& links_left) {
  std::string reached = path.starts_with('/') ? "/" : "";
  for (const std::string& part : Components(path)) {
    const std::string folder = reached.empty() ? "." : reached;
    std::string next = reached;
    if (!next.empty() && !next.ends_with('/')) {
      next += '/';
    }
    next += part;
    struct stat info {};
    if (::lstat(next.c_str(), &info) != 0) {
      // What is missing is made without following anything, or fails.
      return errno == ENOENT || errno == ENOTDIR ? Status{} : SystemFailure(next, errno);
    }
    if (S_ISLNK(info.st_mode)) {
      if (--links_left < 0) {
        return SystemFailure(path, ELOOP);
      }
      if (Status followable = Followable(next, info, folder); !followable) {
        return followable;
      }
      std::array<char, kMaxTarget> target{};
      const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
      if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
        return SystemFailure(next, length < 0 ? errno : ENAMETOOLONG);
      }
      const std::string_view to(target.data(), static_cast<std::size_t>(length));
      // What the link points to is walked from its own folder.
      const std::string pointed = to.starts_with('/') ? std::string(to) : folder + "/" + std::string(to);
      if (Status inner = CheckWalk(pointed, links_left); !inner) {
        return inner;
      }
    }
    reached = next;
  }
  return {};
}

}  // namespace

Status CheckLinkFollowable(const std::string& link) {
  struct stat info {};
  if (::lstat(link.c_str(), &info) != 0) {
    return SystemFailure(link, errno);
  }
  if (!S_ISLNK(info.st_mode)) {
    return {};
  }
  const std::size_t slash = link.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
  return Followable(link, info, folder);
}

Status CheckLinksOnPath(const std::string& path) {
  int links_left = kMaxLinks;
  return CheckWalk(path, links_left);
}

}  // namespace emuload::platform
