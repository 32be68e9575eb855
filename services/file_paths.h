// Replacing a file safely, the one home of it for every writer of the toolkit.
// The new contents go to a file without a name (Linux O_TMPFILE) in the folder of
// the file they replace; only once every byte is on the disk is it linked beside
// the target and renamed over it, so a program killed at any moment leaves the old
// file or the new one and no half-written file under any name. Where the file
// system has no unnamed files a named temporary ".NAME.XXXXXX" is used instead,
// and a program ended by SIGTERM, SIGINT or SIGHUP removes it first. A rename
// would put a plain file in place of a symbolic link, so links are followed to
// the file they name; a folder that takes no new files has its target written in
// place, its old bytes kept to be put back when the write fails.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace pxm {

// Who chose a file's name decides whether a symbolic link under it is followed.
// A name the programs choose themselves (the work file, its backup, TEST.DAT,
// error.dat) is never followed: a link planted under it is replaced itself, never
// its target. A name the user typed or gave (a picture, a save-as name, an output
// of pxrender) is followed only where the kernel's protected-symlinks rule would.
enum class NameFrom { kUser, kProgram };

// The file a write to path lands in, with symbolic links followed (also a link
// naming a file not made yet); empty when a link cannot be read or links loop.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

// Writes all bytes, going on after a short write. Returns 0, or the errno of the
// failure. Safe in a signal handler.
int WriteAllBytes(int fd, const char* data, std::size_t size);

// Syncs the folder holding path, so that a rename into it survives a power cut.
void SyncFolderOf(const std::filesystem::path& path);

// Opens path with flags (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT) and no wait:
// a FIFO, a socket or a device under the name is refused with 75 instead of
// blocking or reading what is no file. Returns the descriptor, or -1 with the
// error table's code in code.
int OpenPlainFile(const std::string& path, int flags, int& code, NameFrom from = NameFrom::kUser);

// What a replaced file is, which decides what its replacement waits for. A
// document (a picture, the work file) keeps its new name through a power cut, and
// the temporaries a killed run left beside it are removed. An output (a PNG, a
// GIF) can be made again from its picture: it too is complete on the disk before
// it takes its name, but its folder is neither synced nor searched, which in a
// folder of thousands of outputs costs more than drawing one. A power cut may
// then bring back the older output, or none, and a rare killed run may leave a
// hidden temporary beside it. An output of a batch is not synced by itself
// either: the batch syncs its whole file system once at the end, which costs
// far less than a sync a file.
enum class FileRole { kDocument, kOutput, kBatchOutput };


// One replacement of a file in progress. Begin opens it, the caller writes to
// descriptor(), Commit puts it in place; Abandon, or destruction without a
// Commit, leaves the target as it was.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { Abandon(); }

  // Returns 0, or the error table's code (75 for a target that is no plain file
  // or links that loop, 70 for a target its user may not write).
  int Begin(const std::string& path, FileRole role = FileRole::kDocument, NameFrom from = NameFrom::kUser);
  int descriptor() const { return fd_; }
  // The file replaced, with links followed.
  const std::string& target() const { return target_; }
  // Syncs, closes and puts the new file in place. Returns 0 or the code; after a
  // failure the target is as it was.
  int Commit();
  void Abandon();

 private:
  int fd_ = -1;
  FileRole role_ = FileRole::kDocument;
  std::string target_;
  // The named temporary, when the file system gives no unnamed one.
  std::string temporary_;
  bool unnamed_ = false;
  // A folder that takes no new files: the target itself, its old bytes kept.
  bool inPlace_ = false;
  std::string originalBytes_;
  int liveSlot_ = -1;
};

// Writes a whole file through write, which gets a stream on the replacement and
// returns false when it fails. Returns 0, or the error table's code; after a
// failure the target is as it was and no temporary file is left.
int WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& write,
                       FileRole role = FileRole::kDocument, NameFrom from = NameFrom::kUser);

// Tests of the way taken on file systems without unnamed files switch those off.
void UseNamedTemporariesOnly(bool namedOnly);

// For a signal handler: removes the named temporaries of every replacement in
// progress and puts the old bytes of targets written in place back. Uses only
// calls that are safe in a signal handler.
void DropReplacementsInSignalHandler();

}  // namespace pxm
