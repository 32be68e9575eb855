#include "files/file_ownership.h"

#include <unistd.h>

namespace pxm {
namespace {

bool InGroup(gid_t group) {
  if (group == ::getegid()) return true;
  gid_t groups[256];
  int count = ::getgroups(256, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == group) return true;
  }
  return false;
}

}  // namespace

bool MayGiveOwnerBack(const struct stat& old) {
  return ::geteuid() == 0 || (old.st_uid == ::geteuid() && InGroup(old.st_gid));
}

bool MayReplaceName(const std::filesystem::path& folder, const struct stat& entry) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0) return false;
  const uid_t self = ::geteuid();
  return (info.st_mode & S_ISVTX) == 0 || self == 0 || entry.st_uid == self || info.st_uid == self;
}

bool IsOwnSingleFile(const struct stat& info) { return info.st_uid == ::geteuid() && info.st_nlink == 1; }

// The replacement is a new file of the process's own; it takes the owner and
// group of the file it replaces, and then the permission bits again, since a
// change of owner clears the set-user and set-group bits.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  struct stat made {};
  if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Checked before the rename way was taken; only a race ends here.
    }
  }
  ::fchmod(fd, old.st_mode & 07777);
}

mode_t NewFileMode() {
#ifdef __EMSCRIPTEN__
  // The browser's folder has no umask (the call fails); files get the usual mode.
  return 0644;
#endif
  mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace pxm
