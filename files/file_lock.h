// The lock a running program holds on a file for as long as it runs: an open
// file description lock (fcntl F_OFD_SETLK), which the system drops when the
// process ends however it ends (a crash never keeps the next start out), which
// NFS carries to the server, and which conflicts with every other open of the
// file, in this process too. A file replaced by rename is a new file under the
// old name, so the lock follows the name by hand: the new file is locked before
// it takes the name and the old one given up only after, and a program that
// locks a file checks afterwards that the name still denotes it. So at every
// moment the name denotes a locked file, and two programs never both hold it.
#pragma once

#include <sys/stat.h>

#include <string>

namespace pxm {

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  // Locks the plain file under name (a UTF-8 path), made empty when the name
  // holds nothing; a symbolic link under it is removed first, since no program
  // of ours makes one there, and so is another user's file or a second name of
  // a file, which no program of the user's made. A file this lock already
  // holds stays locked. Returns 0, or the error table's code: 55 when another
  // program holds it, 75 for a name that holds no plain file, 70 where the
  // folder keeps another's file, 57 (or the code that fits) when the lock call
  // fails other than for a file system without locks.
  int Take(const std::string& name);
  // Locks as well the file open as fd, which is about to take the name (a new
  // file before its rename). Nothing to do when fd is the locked file itself.
  // Returns 0 or the code.
  int Extend(int fd);
  // Once the file of Extend holds the name, the lock stays on it alone.
  void Settle();
  void Release();

  // The locked file (-1 when none), and whether Take made it.
  int descriptor() const { return fd_; }
  bool madeByTake() const { return made_; }
  // True when fd is the locked file.
  bool Holds(int fd) const;

 private:
  int fd_ = -1;
  struct stat locked_ {};
  bool made_ = false;
  int nextFd_ = -1;
  struct stat next_ {};
};

// A shared lock a program holds on a file it has open for as long as it runs
// (the editor on its picture): any number of readers hold it at once, and a
// writer that asks first (RefuseIfHeld) is told the file is in use.
class ReadLock {
 public:
  ReadLock() = default;
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;
  ~ReadLock() { Release(); }

  // Locks the file path names, giving up the one held before. Returns 0 (also
  // on a file system without locks, or for a file it cannot open for reading),
  // or the error table's code of a failed lock call.
  int Take(const std::string& path);
  void Release();

 private:
  int fd_ = -1;
};

// 55 when a running program holds a lock on the file path names (a picture an
// editor has open), else 0, or the code of a lock call that fails other than
// for a file system without locks.
int RefuseIfHeld(const std::string& path);

}  // namespace pxm
