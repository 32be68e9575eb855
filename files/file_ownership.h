// Who a file belongs to, and what a replacement may keep of it. A picture the
// user saves keeps its owner, group and permission bits; a file under a name
// the programs chose is always the running user's own new file, with the
// user's own mode: another user's owner or mode never carries over to it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

namespace pxm {

// Whether the process may give a new file the owner and group of old.
bool MayGiveOwnerBack(const struct stat& old);
// Whether the folder lets the process put a new file under the name of entry:
// a sticky folder lets only the owners of the entry or of the folder do it.
bool MayReplaceName(const std::filesystem::path& folder, const struct stat& entry);
// Whether a file is the running user's own, under this one name only: a file
// of the programs' own names that is not is never written, only replaced.
bool IsOwnSingleFile(const struct stat& info);
// Gives the new file fd the owner, group and permission bits of old.
void KeepOwnerAndMode(int fd, const struct stat& old);
// The mode of a new file: 0666 less the umask.
mode_t NewFileMode();

}  // namespace pxm
