#include "files/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/file_ownership.h"
#include "files/file_replacement_testing.h"
#include "files/live_replacements.h"
#include "files/temporary_names.h"
#include "files/written_files.h"
#include "program/program_end.h"
#include "services/errors.h"

namespace pxm {
namespace {

bool namedTemporariesOnly = false;

// Unnamed files are linked into a folder through /proc; without it, or on a file
// system that has none, named temporaries are used.
bool UnnamedFilesLinkable() { return ProcFdAvailable() && !namedTemporariesOnly; }

// EOPNOTSUPP, EISDIR or EINVAL: the file system or the kernel has no unnamed
// files.
bool NoUnnamedFiles(int failure) {
  return !UnnamedFilesLinkable() || failure == EOPNOTSUPP || failure == EISDIR || failure == EINVAL;
}

// Gives the unnamed file fd a name of the mark's beside target. Returns 0 and
// the name, or the errno of the failure.
int LinkBeside(int fd, const std::filesystem::path& target, char mark, std::string& named) {
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    named = TemporaryNameBeside(target, mark);
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) break;
  }
  return errno;
}

// Opens path without following a link under its last name; a file to be made is
// made anew rather than opened with O_CREAT, which the kernel's protected
// regular files refuse for another user's file in a shared folder.
int OpenNoFollow(const std::string& path, int flags) {
  const int base = (flags & ~O_CREAT) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0;; ++attempt) {
    int fd = ::open(path.c_str(), base);
    if (fd >= 0 || errno != ENOENT || (flags & O_CREAT) == 0) return fd;
    fd = ::open(path.c_str(), base | O_CREAT | O_EXCL, 0666);
    // EEXIST: made by another process between the two opens.
    if (fd >= 0 || errno != EEXIST || attempt == 3) return fd;
  }
}

// Opens a new file for target in its folder: an unnamed one where the file
// system has them, else a named temporary that a program ended by a signal
// removes first. Returns the descriptor, or -1 with errno set.
int OpenNewFileBeside(const std::string& target, mode_t mode, bool& unnamed, std::string& temporary, int& liveSlot) {
  unnamed = false;
  int fd = -1;
  if (UnnamedFilesLinkable()) {
    fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    unnamed = fd >= 0;
  }
  if (fd < 0 && NoUnnamedFiles(errno)) {
    std::string named = TemporaryStem(target, kTemporaryMark) + "XXXXXX";
    EndSignalsHeld held;
    fd = ::mkstemp(named.data());
    if (fd >= 0) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      temporary = std::move(named);
      liveSlot = AddLive(LiveKind::kNamedTemporary, fd, temporary, {});
    }
  }
  return fd;
}

struct CookieFile {
  int fd;
  int failure;
};

ssize_t CookieWrite(void* cookie, const char* data, std::size_t size) {
  auto* file = static_cast<CookieFile*>(cookie);
  if (int failure = WriteAllBytes(file->fd, data, size)) {
    file->failure = failure;
    errno = failure;
    return 0;
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

int WriteAllBytes(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int SyncFolderOf(const std::filesystem::path& path) {
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int failure = ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  NoteFilesWritten();
  return failure;
}

int OpenPlainFile(const std::string& path, int flags, int& code, NameFrom from) {
  HeldPath held;
  code = ResolveName(path, from, held);
  if (code != 0) return -1;
  const std::string& target = held.path();
  // Without O_NONBLOCK opening a FIFO waits for its other end for ever.
  int fd = OpenNoFollow(target, flags);
  struct stat info {};
  if (fd < 0) {
    int failure = errno;
    // A socket cannot be opened at all, a FIFO for writing only with a reader,
    // a link under a name not to be followed not without following it.
    bool noFile = ::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    code = noFile || failure == ELOOP ? kPathFileAccessError : ErrorCodeForPath(failure, target);
    return -1;
  }
  if (::fstat(fd, &info) != 0) {
    code = ErrorCodeFromErrno(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    code = kPathFileAccessError;
  } else if (from == NameFrom::kProgram && !IsOwnSingleFile(info)) {
    code = kPermissionDenied;
  }
  if (code != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, flags & O_APPEND);
  return fd;
}

int FileReplacement::Begin(const std::string& path, FileRole role, NameFrom from) {
  Abandon();
  role_ = role;
  if (int code = ResolveName(path, from, held_)) return code;
  // Every later call goes through the folder held, whatever is renamed meanwhile.
  const std::string target = held_.path();
  const std::filesystem::path folder = FolderOf(target);
  struct stat info {};
  bool targetExists = false;
  if (::lstat(target.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      // A link not to be followed is replaced itself, where the folder allows.
      if (!MayReplaceName(folder, info)) return kPermissionDenied;
    } else if (!S_ISREG(info.st_mode)) {
      // A rename would put a plain file in place of a folder, a device or a pipe.
      return kPathFileAccessError;
    } else if (from == NameFrom::kProgram && !IsOwnSingleFile(info)) {
      // Another user's file, or a second name of any file, under a name the
      // programs chose is never written: a new file of the user's replaces it.
      if (!MayReplaceName(folder, info)) return kPermissionDenied;
    } else if (::access(target.c_str(), W_OK) != 0) {
      // The rename would replace a read-only file; the target's own permission
      // decides, as if it were written in place.
      return kPermissionDenied;
    } else {
      targetExists = true;
    }
  } else if (errno != ENOENT) {
    return ErrorCodeForPath(errno, target);
  }
  target_ = target;
  // A batch removes its outputs' stale temporaries once, for all of them.
  if (role_ == FileRole::kDocument || role_ == FileRole::kScratch) RemoveStaleTemporaries(target);
  // A rename would cut a second link off from the new contents, or give the
  // file to the process, or is refused by a sticky folder, or would leave the
  // caller holding the old file.
  if (targetExists && (role_ == FileRole::kCallersOutput || info.st_nlink != 1 || !MayGiveOwnerBack(info) ||
                       !MayReplaceName(folder, info))) {
    return BeginInPlace();
  }

  // A file of the programs' own names always gets the user's own mode.
  const bool keepsOwner = targetExists && from == NameFrom::kUser;
  const mode_t mode = keepsOwner ? (info.st_mode & 0777) : NewFileMode();
  int fd = OpenNewFileBeside(target, mode, unnamed_, temporary_, liveSlot_);
  if (fd < 0) {
    int failure = errno;
    // An unnamed file in a removed folder is refused with EPERM.
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0 || folderInfo.st_nlink == 0) failure = ENOENT;
    // A folder that takes no new files.
    if (targetExists && (failure == EACCES || failure == EPERM)) return BeginInPlace();
    target_.clear();
    return ErrorCodeForPath(failure, target);
  }
  fd_ = fd;
  if (keepsOwner) {
    KeepOwnerAndMode(fd, info);
  } else {
    // mkstemp makes the file private to its owner.
    ::fchmod(fd, mode);
  }
  return 0;
}

// The target itself is written; its old bytes are kept in memory to be put back
// when the write fails, and in a copy beside it, where the folder takes one,
// for a kill that leaves no time to put them back.
int FileReplacement::BeginInPlace() {
  int fd = ::open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int code = errno == ELOOP ? kPathFileAccessError : ErrorCodeForPath(errno, target_);
    target_.clear();
    return code;
  }
  fd_ = fd;
  inPlace_ = true;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got == 0 && ::lseek(fd, 0, SEEK_SET) != 0)) {
      int code = ErrorCodeFromErrno(errno);
      inPlace_ = false;
      Abandon();
      return code;
    }
    if (got == 0) break;
    originalBytes_.append(buffer, static_cast<std::size_t>(got));
  }
  if (role_ == FileRole::kCallersOutput) {
    liveSlot_ = AddLive(LiveKind::kWrittenInPlace, fd, {}, originalBytes_);
    return 0;
  }
  // The copy gets its name only once it is whole and on the disk: an unnamed
  // file is linked, a named one is written under a temporary's name (which a
  // later replacement removes) and renamed.
  bool unnamedCopy = false;
  int copyFd = OpenNewFileBeside(target_, 0600, unnamedCopy, temporary_, liveSlot_);
  // A folder that takes no new files takes no copy either; any other failure
  // to make one (a full disk, an I/O error) ends the save before it begins.
  int failure = 0;
  if (copyFd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) {
      liveSlot_ = AddLive(LiveKind::kWrittenInPlace, fd, {}, originalBytes_);
      return 0;
    }
    failure = errno;
  } else {
    failure = WriteAllBytes(copyFd, originalBytes_.data(), originalBytes_.size());
    if (failure == 0 && ::fsync(copyFd) != 0) failure = errno;
    if (failure == 0) {
      EndSignalsHeld held;
      std::string named;
      if (unnamedCopy) {
        failure = LinkBeside(copyFd, target_, kCopyMark, named);
      } else {
        named = TemporaryNameBeside(target_, kCopyMark);
        failure = ::rename(temporary_.c_str(), named.c_str()) == 0 ? 0 : errno;
      }
      if (failure == 0) {
        RemoveLive(liveSlot_);
        temporary_.clear();
        backup_ = std::move(named);
        liveSlot_ = AddLive(LiveKind::kWrittenInPlace, fd, backup_, originalBytes_);
      }
    }
    if (::close(copyFd) != 0 && failure == 0) failure = errno;
  }
  if (failure != 0) {
    // Nothing of the target is written yet: there is nothing to put back.
    inPlace_ = false;
    Abandon();
    return ErrorCodeFromErrno(failure);
  }
  return 0;
}

int FileReplacement::Commit() {
  if (fd_ < 0) return kBadFileNameOrNumber;
  if (inPlace_) {
    // In place, the new contents end where the writing stopped; the old bytes
    // beyond them go only once everything else is on the disk, and their copy
    // only then.
    off_t length = ::lseek(fd_, 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(fd_, length) != 0 || (role_ != FileRole::kScratch && ::fsync(fd_) != 0)) {
      int code = ErrorCodeFromErrno(errno);
      Abandon();
      return code;
    }
    {
      EndSignalsHeld held;
      RemoveLive(liveSlot_);
      if (!backup_.empty()) ::unlink(backup_.c_str());
    }
    backup_.clear();
    int fd = fd_;
    fd_ = -1;
    inPlace_ = false;
    target_.clear();
    std::string().swap(originalBytes_);
    NoteFilesWritten();
    // The new contents are on the disk; a failing close only reports it.
    return ::close(fd) != 0 ? ErrorCodeFromErrno(errno) : 0;
  }
  if (role_ != FileRole::kScratch && role_ != FileRole::kBatchOutput && ::fsync(fd_) != 0) {
    int code = ErrorCodeFromErrno(errno);
    Abandon();
    return code;
  }
  int code = 0;
  {
    EndSignalsHeld held;
    if (unnamed_) {
      // The complete file gets a name beside the target, then the target's.
      std::string named;
      if (int failure = LinkBeside(fd_, target_, kTemporaryMark, named)) {
        // A folder removed since the file was begun is a path not found.
        code = ErrorCodeForPath(failure, target_);
      } else {
        temporary_ = named;
      }
    }
    if (code == 0) {
      int fd = fd_;
      fd_ = -1;
      // A scratch file's old contents go before the new ones take the name: a
      // rename over them would make the file system write the new ones out at
      // once (ext4's replace-by-rename guard), the very sync scratch does without.
      if (role_ == FileRole::kScratch) ::unlink(target_.c_str());
      if (::close(fd) != 0) {
        code = ErrorCodeFromErrno(errno);
      } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        code = ErrorCodeForPath(errno, target_);
      } else {
        temporary_.clear();
      }
    }
    if (code != 0) {
      Abandon();
      return code;
    }
    RemoveLive(liveSlot_);
  }
  // The new file is in place; a folder that cannot say its new name is on the
  // disk fails the write all the same, as the name may not outlive a power cut.
  if (role_ == FileRole::kDocument) {
    if (int failure = SyncFolderOf(target_)) code = ErrorCodeFromErrno(failure);
  }
  if (code == 0) NoteFilesWritten();
  target_.clear();
  unnamed_ = false;
  return code;
}

void FileReplacement::Abandon() {
  // The copy goes only once the old bytes are back on the disk.
  bool restored = !inPlace_ || fd_ < 0 || RestoreBytes(fd_, originalBytes_.data(), originalBytes_.size());
  {
    EndSignalsHeld held;
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    if (!backup_.empty() && restored) ::unlink(backup_.c_str());
    RemoveLive(liveSlot_);
  }
  fd_ = -1;
  temporary_.clear();
  backup_.clear();
  target_.clear();
  held_.Release();
  unnamed_ = false;
  inPlace_ = false;
  std::string().swap(originalBytes_);
}

int WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& write, FileRole role,
                       NameFrom from) {
  FileReplacement replacement;
  if (int code = replacement.Begin(path, role, from)) return code;
  // The stream writes through the replacement's descriptor, so every failure of
  // a write is seen, with its errno.
  CookieFile cookie{replacement.descriptor(), 0};
  cookie_io_functions_t io{};
  io.write = CookieWrite;
  std::FILE* file = ::fopencookie(&cookie, "w", io);
  if (!file) return ErrorCodeFromErrno(errno);
  errno = 0;
  bool written = false;
  try {
    written = write(file);
  } catch (...) {
    std::fclose(file);
    throw;
  }
  // A full disk often shows only when the last buffered bytes are flushed.
  written = std::fflush(file) == 0 && written;
  written = std::ferror(file) == 0 && written;
  int failure = cookie.failure != 0 ? cookie.failure : errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    failure = cookie.failure != 0 ? cookie.failure : errno;
  }
  if (!written) return failure != 0 ? ErrorCodeFromErrno(failure) : kDeviceIoError;
  return replacement.Commit();
}

void UseNamedTemporariesOnly(bool namedOnly) { namedTemporariesOnly = namedOnly; }

}  // namespace pxm
