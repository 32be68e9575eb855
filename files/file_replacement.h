// Replacing a file safely, the one home of it for every writer of the toolkit.
// Where a rename keeps what the file is (a single link, an owner the writer can
// give back, a folder that lets the writer replace the name), the new contents
// go to a file without a name (Linux O_TMPFILE) in the folder of the file they
// replace; only once every byte is on the disk is it linked beside the target
// and renamed over it, so a program killed at any moment leaves the old file or
// the new one and no half-written file under any name. Where the file system
// has no unnamed files a named temporary is used instead, and a program ended
// by SIGTERM, SIGINT or SIGHUP removes it first. Everywhere else the target is
// written in place: its old bytes are kept to be put back when the write fails,
// and, where the folder takes a new file, a whole copy of them lies beside it
// until the new contents are on the disk (without unnamed files the copy too is
// written under a temporary name and takes its own only when whole). A file
// under a name the programs chose is never written in place unless it is the
// running user's own with one link: anyone else's is replaced by a new file of
// the user's, or refused with 70 where the folder keeps it. Temporaries and
// copies are named as files/temporary_names.h says.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "files/link_rule.h"

namespace pxm {

// Writes all bytes, going on after a short write. Returns 0, or the errno of the
// failure. Safe in a signal handler.
int WriteAllBytes(int fd, const char* data, std::size_t size);

// Syncs the folder holding path, so that a rename into it survives a power cut.
// Returns 0, or the errno of the failure.
int SyncFolderOf(const std::filesystem::path& path);

// Opens path with flags (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT) and no wait:
// a FIFO, a socket or a device under the name is refused with 75 instead of
// blocking or reading what is no file. Returns the descriptor, or -1 with the
// error table's code in code. A link under a name the programs chose, or one
// the rule of from refuses to follow, is refused too (75 and 70), and so is a
// file under a name the programs chose that is not the user's own with one link
// (70): another user's records must never reach the user's pictures.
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
// far less than a sync a file, and removes its outputs' stale temporaries once
// at its start. A scratch file (TEST.DAT) is written by a program
// only to be copied into a document at once: the copy is what goes to the disk,
// so the scratch file itself is not synced at all; a power cut may leave it
// empty or missing, never the document. A caller's output is an output whose
// file the caller made and named for it and may hold open (a file manager's
// thumbnail): an existing one is written in place, so the caller's file itself
// gets the new contents, its old bytes put back when the write fails; no copy
// of them is kept beside it, as the output can be made again.
enum class FileRole { kDocument, kOutput, kBatchOutput, kScratch, kCallersOutput };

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
  // or links that loop, 70 for a target its user may not write or a link that
  // is not followed and may not be replaced).
  int Begin(const std::string& path, FileRole role = FileRole::kDocument, NameFrom from = NameFrom::kUser);
  int descriptor() const { return fd_; }
  FileRole role() const { return role_; }
  // The file replaced, with the links followed that from allows, named through
  // its folder held open (see HeldPath).
  const std::string& target() const { return target_; }
  // Syncs, closes and puts the new file in place. Returns 0 or the code; after a
  // failure the target is as it was, except when only the sync of a
  // document's folder after the rename failed: the new file is in place then,
  // but may not keep its name through a power cut.
  int Commit();
  void Abandon();

 private:
  int BeginInPlace();

  int fd_ = -1;
  FileRole role_ = FileRole::kDocument;
  std::string target_;
  HeldPath held_;
  // The named temporary, when the file system gives no unnamed one; written in
  // place, the copy while it is written.
  std::string temporary_;
  bool unnamed_ = false;
  // A target whose identity a rename would change, or in a folder that takes no
  // new files: the target itself, its old bytes kept, and a copy of them beside
  // it where the folder takes one.
  bool inPlace_ = false;
  std::string originalBytes_;
  // The copy of the old bytes, once it has its name.
  std::string backup_;
  int liveSlot_ = -1;
};

// Writes a whole file through write, which gets a stream on the replacement and
// returns false when it fails. Returns 0, or the error table's code; after a
// failure the target is as it was and no temporary file is left.
int WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& write,
                       FileRole role = FileRole::kDocument, NameFrom from = NameFrom::kUser);

}  // namespace pxm
