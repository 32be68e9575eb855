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

// True where /proc/self/fd shows each open file: a held folder can be named
// through it, and an unnamed file be linked into a folder from it.
bool ProcFdAvailable();

// A followed path with the folder it ends in held open. Its path() leads
// through the held folder (/proc/self/fd/N/name), so a folder on the way that
// another user renames away and replaces by a link after the rule was applied
// cannot lead the calls that use it anywhere else. Where /proc is missing, or
// for a name the programs chose, path() is the plain path.
class HeldPath {
 public:
  HeldPath() = default;
  HeldPath(const HeldPath&) = delete;
  HeldPath& operator=(const HeldPath&) = delete;
  HeldPath(HeldPath&& other) noexcept;
  HeldPath& operator=(HeldPath&& other) noexcept;
  ~HeldPath() { Release(); }

  const std::string& path() const { return path_; }
  void Hold(int folderFd, std::string path);
  void Release();

 private:
  int folderFd_ = -1;
  std::string path_;
};

// The file a user's path leads to, with every link on the way followed where
// the rule allows (a last name that names nothing yet included). The result
// holds no link but perhaps its last name's. Returns 0, 70 for a link the rule
// refuses, or 75 for one that cannot be read or links that loop.
int FollowUserLinks(const std::string& path, HeldPath& target);

// The file a name stands for: a name the programs chose is never followed.
int ResolveName(const std::string& path, NameFrom from, HeldPath& target);

}  // namespace pxm
