// Replacing a file safely: the new contents go to a temporary file beside the
// file they replace, which takes its name by a rename only once it is complete.
// A rename would put a plain file in place of a symbolic link, so writers follow
// links to the file they name first.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace pxm {

// The file a write to path lands in, with symbolic links followed (also a link
// naming a file not made yet); empty when a link cannot be read or links loop.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

// Creates an empty temporary file ".NAME.XXXXXX" beside target, with the
// permissions of target when it exists and those of any new file otherwise.
// Returns its descriptor and sets temporaryPath, or returns -1 with errno set.
int CreateTemporaryBeside(const std::filesystem::path& target, std::string& temporaryPath);

// Syncs the folder holding path, so that a rename into it survives a power cut.
void SyncFolderOf(const std::filesystem::path& path);

// Writes a whole file through write, which gets a stream on a temporary file
// beside the target and returns false when it fails; the temporary takes the
// target's name only when every byte has reached the system. A link is followed
// to the file it names; a target that is no plain file (a folder, a device) is
// refused. Returns 0, or the error table's code; after a failure the target is as
// it was and no temporary file is left.
int WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& write);

}  // namespace pxm
