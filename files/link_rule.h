// Which symbolic links a name is followed through. The kernel's protected
// symlinks rule, that in a sticky folder everyone may write a link is followed
// only when it is the follower's own or the folder owner's, guards only the last
// name of a path; here it guards every step, so another user's link planted as
// a folder in /tmp can lead a write nowhere it was not meant to go.
#pragma once

#include <filesystem>
#include <string>

namespace pxm {

// Who chose a file's name decides whether a symbolic link under it is followed.
// A name the programs choose themselves (the work file, its backup, TEST.DAT,
// error.dat) is never followed: a link planted under it is replaced itself, never
// its target. A name the user typed or gave (a picture, a save-as name, an output
// of pxrender) is followed only where the rule above allows, at every step.
enum class NameFrom { kUser, kProgram };

// The folder path names, or "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& path);

// The file a user's path leads to, with every link on the way followed where
// the rule allows (a last name that names nothing yet included). The result
// holds no link but perhaps its last name's. Returns 0, 70 for a link the rule
// refuses, or 75 for one that cannot be read or links that loop.
int FollowUserLinks(const std::string& path, std::string& target);

// The file a name stands for: a name the programs chose is never followed.
int ResolveName(const std::string& path, NameFrom from, std::string& target);

}  // namespace pxm
