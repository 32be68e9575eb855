#include "files/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_ownership.h"
#include "services/errors.h"

namespace pxm {
namespace {

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A kernel or a file system without these locks (EINVAL, ENOLCK on an NFS
// mount without its lock service, ENOSYS, EOPNOTSUPP): the file is used
// unguarded, as any file. Any other failure is no answer: the file may well be
// in use, so it is an error.
bool NoLocksHere(int failure) {
  return failure == EINVAL || failure == ENOLCK || failure == ENOSYS || failure == EOPNOTSUPP;
}

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// A lock of type on the whole file, never waited for. Returns 0 (also where
// there are no locks), 55 when another holds a lock in its way, or the code of
// the failure.
int LockWholeFile(int fd, short type = F_WRLCK) {
  struct flock lock = WholeFile(type);
  int failure = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    failure = errno;
    if (failure != EINTR) break;
  }
  if (failure == EAGAIN || failure == EACCES) return kFileAlreadyOpen;
  return NoLocksHere(failure) ? 0 : ErrorCodeFromErrno(failure);
}

// 55 when a program holds a lock on the file open as fd, else 0, or the code of
// a lock call that fails other than for a file system without locks.
int AskLock(int fd) {
  struct flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return NoLocksHere(errno) ? 0 : ErrorCodeFromErrno(errno);
  return lock.l_type != F_UNLCK ? kFileAlreadyOpen : 0;
}

// Another user's file, or a second name of a file, is no work file of the
// user's: it goes, unless a program still holds it, and a new file takes the
// name. Returns 0, 55 when it is held, or the code of the failed removal.
int DropFileOfOthers(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    const bool held = AskLock(fd) == kFileAlreadyOpen;
    ::close(fd);
    if (held) return kFileAlreadyOpen;
  }
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) return ErrorCodeFromErrno(errno);
  return 0;
}

constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

bool FileLock::Holds(int fd) const {
  struct stat info {};
  return fd_ >= 0 && ::fstat(fd, &info) == 0 && SameFile(info, locked_);
}

int FileLock::Take(const std::string& name) {
  struct stat named {};
  if (fd_ >= 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(named, locked_)) return 0;
  Release();
  // Each turn either ends or follows a name that another program changed in the
  // same moment; a name that keeps changing is taken for one in use.
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool made = false;
    if (::lstat(name.c_str(), &named) == 0 && S_ISREG(named.st_mode) && !IsOwnSingleFile(named)) {
      if (int code = DropFileOfOthers(name)) return code;
      continue;
    }
    int fd = ::open(name.c_str(), kOpenFlags);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(name.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      made = fd >= 0;
    } else if (fd < 0 && errno == ELOOP) {
      if (::unlink(name.c_str()) != 0 && errno != ENOENT) return ErrorCodeFromErrno(errno);
      continue;
    }
    if (fd < 0) {
      int failure = errno;
      // A folder, a socket: no plain file under the name.
      bool noFile = ::lstat(name.c_str(), &named) == 0 && !S_ISREG(named.st_mode);
      return noFile ? kPathFileAccessError : ErrorCodeForPath(failure, name);
    }
    struct stat locked {};
    if (::fstat(fd, &locked) != 0) {
      int code = ErrorCodeFromErrno(errno);
      ::close(fd);
      return code;
    }
    if (!S_ISREG(locked.st_mode)) {
      ::close(fd);
      return kPathFileAccessError;
    }
    if (int code = LockWholeFile(fd)) {
      ::close(fd);
      return code;
    }
    // The file may have lost the name between the open and the lock: a program
    // holding it put a new file in its place, or gave it up as it ended.
    if (::lstat(name.c_str(), &named) == 0 && SameFile(named, locked)) {
      fd_ = fd;
      locked_ = locked;
      made_ = made;
      return 0;
    }
    ::close(fd);
  }
  return kFileAlreadyOpen;
}

int FileLock::Extend(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return ErrorCodeFromErrno(errno);
  if (fd_ >= 0 && SameFile(info, locked_)) return 0;
  // A second descriptor of the same open file: the lock lives as long as it
  // does, after the writer has closed its own.
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return ErrorCodeFromErrno(errno);
  if (int code = LockWholeFile(copy)) {
    ::close(copy);
    return code;
  }
  if (nextFd_ >= 0) ::close(nextFd_);
  nextFd_ = copy;
  next_ = info;
  return 0;
}

void FileLock::Settle() {
  if (nextFd_ < 0) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = nextFd_;
  locked_ = next_;
  made_ = false;
  nextFd_ = -1;
}

void FileLock::Release() {
  for (int* fd : {&fd_, &nextFd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  made_ = false;
}

int ReadLock::Take(const std::string& path) {
  Release();
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A file the user may write but not read cannot be asked for its lock by
  // anyone either: there is nothing to hold.
  if (fd < 0) return 0;
  // A write lock in the way is a work file's, which guards the file itself.
  int code = LockWholeFile(fd, F_RDLCK);
  if (code != 0 && code != kFileAlreadyOpen) {
    ::close(fd);
    return code;
  }
  fd_ = fd;
  return 0;
}

void ReadLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int RefuseIfHeld(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // Nothing to ask of a file that cannot be opened: its writer says why.
  if (fd < 0) return 0;
  const int code = AskLock(fd);
  ::close(fd);
  return code;
}

}  // namespace pxm
