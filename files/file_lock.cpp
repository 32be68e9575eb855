#include "files/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "services/errors.h"

namespace pxm {
namespace {

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

enum class Locked { kYes, kByAnother, kNoLocksHere };

// A write lock on the whole file, never waited for.
Locked LockWholeFile(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Locked::kYes;
  if (errno == EAGAIN || errno == EACCES) return Locked::kByAnother;
  // A kernel or a file system without these locks (EINVAL, ENOLCK on an NFS
  // mount without its lock service): the file is used unguarded, as any file.
  return Locked::kNoLocksHere;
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
    if (LockWholeFile(fd) == Locked::kByAnother) {
      ::close(fd);
      return kFileAlreadyOpen;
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
  if (LockWholeFile(copy) == Locked::kByAnother) {
    ::close(copy);
    return kFileAlreadyOpen;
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

}  // namespace pxm
