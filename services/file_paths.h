// Replacing a file safely: the new contents go to a temporary file beside the
// file they replace, which takes its name by a rename only once it is complete.
// A rename would put a plain file in place of a symbolic link, so writers follow
// links to the file they name first.
#pragma once

#include <filesystem>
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

}  // namespace pxm
