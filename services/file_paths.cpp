#include "services/file_paths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "services/errors.h"

namespace pxm {
namespace {

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// The signals that end a program like a power cut; they are held off while the
// table of replacements in progress changes and while a new file takes its name,
// so a handler never sees half an entry nor a file between its two names.
class EndSignalsHeld {
 public:
  EndSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~EndSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// What a signal handler must undo of a replacement in progress: a named
// temporary to remove, or old bytes to put back into a target written in place.
enum LiveKind : int { kFree = 0, kNamedTemporary = 1, kWrittenInPlace = 2 };
struct LiveReplacement {
  std::atomic<int> kind{kFree};
  int fd = -1;
  std::array<char, 4096> name{};
  const char* bytes = nullptr;
  std::size_t size = 0;
};
std::array<LiveReplacement, 32> liveReplacements;

int AddLive(LiveKind kind, int fd, const std::string& name, const std::string& bytes) {
  EndSignalsHeld held;
  for (std::size_t slot = 0; slot < liveReplacements.size(); ++slot) {
    LiveReplacement& live = liveReplacements[slot];
    if (live.kind.load() != kFree) continue;
    if (name.size() >= live.name.size()) return -1;
    live.fd = fd;
    std::memcpy(live.name.data(), name.c_str(), name.size() + 1);
    live.bytes = bytes.data();
    live.size = bytes.size();
    live.kind.store(kind);
    return static_cast<int>(slot);
  }
  // More replacements at once than any program makes: this one goes unguarded.
  return -1;
}

void RemoveLive(int& slot) {
  if (slot < 0) return;
  liveReplacements[static_cast<std::size_t>(slot)].kind.store(kFree);
  slot = -1;
}

// Puts old bytes back into a target written in place. They fit in the blocks the
// file held before, so even a full disk takes them. Safe in a signal handler.
void RestoreBytes(int fd, const char* bytes, std::size_t size) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return;
  if (WriteAllBytes(fd, bytes, size) != 0) return;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return;
  ::fsync(fd);
}

bool namedTemporariesOnly = false;

// Unnamed files are linked into a folder through /proc; without it, or on a file
// system that has none, named temporaries are used.
bool ProcFdAvailable() {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available && !namedTemporariesOnly;
}

// ".NAME.XXXXXX" beside target, with six letters and digits that differ from call
// to call and from process to process.
std::string TemporaryNameBeside(const std::filesystem::path& target) {
  static std::uint64_t counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t value = (static_cast<std::uint64_t>(::getpid()) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                        (++counter * 0x9E3779B97F4A7C15ull);
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(kLetters[value % 62]);
    value = value / 62 ^ (value << 29);
  }
  return (target.parent_path() / ("." + target.filename().string() + "." + suffix)).string();
}

bool IsTemporaryNameOf(const std::string& name, const std::string& targetName) {
  const std::string stem = "." + targetName + ".";
  if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0) return false;
  for (std::size_t i = stem.size(); i < name.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// A kill in the moment between a new file's two names leaves it under the
// temporary one; the next replacement of the same target removes it. Programs do
// not write one target at the same time, so a temporary name seen here is dead.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
  const std::string targetName = target.filename().string();
  std::error_code failure;
  for (std::filesystem::directory_iterator entry(FolderOf(target), failure), end; !failure && entry != end;
       entry.increment(failure)) {
    if (IsTemporaryNameOf(entry->path().filename().string(), targetName)) ::unlink(entry->path().c_str());
  }
}

// The replacement is a new file of the process's own; it takes the owner and
// group of the file it replaces where the process may set them, and then the
// permission bits again, since a change of owner clears the set-user and
// set-group bits.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  struct stat made {};
  if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither may be set: the file is the process's own, as any new one.
    }
  }
  ::fchmod(fd, old.st_mode & 07777);
}

mode_t NewFileMode() {
  mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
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

std::filesystem::path FollowLinks(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  struct stat status {};
  for (int hops = 0; ::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode); ++hops) {
    std::error_code failure;
    std::filesystem::path next = std::filesystem::read_symlink(target, failure);
    if (failure || hops == 40) return {};
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

void SyncFolderOf(const std::filesystem::path& path) {
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int OpenPlainFile(const std::string& path, int flags, int& code, NameFrom /*from*/) {
  code = 0;
  // Without O_NONBLOCK opening a FIFO waits for its other end for ever.
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat info {};
  if (fd < 0) {
    int failure = errno;
    // A socket cannot be opened at all, a FIFO for writing only with a reader.
    bool noFile = ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    code = noFile ? kPathFileAccessError : ErrorCodeForPath(failure, path);
    return -1;
  }
  if (::fstat(fd, &info) != 0) {
    code = ErrorCodeFromErrno(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    code = kPathFileAccessError;
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, flags & O_APPEND);
  return fd;
}

int FileReplacement::Begin(const std::string& path, FileRole role, NameFrom /*from*/) {
  Abandon();
  role_ = role;
  std::filesystem::path target = FollowLinks(path);
  if (target.empty()) return kPathFileAccessError;
  struct stat info {};
  bool targetExists = false;
  if (::stat(target.c_str(), &info) == 0) {
    // A rename would put a plain file in place of a folder, a device or a pipe.
    if (!S_ISREG(info.st_mode)) return kPathFileAccessError;
    // The rename would replace a read-only file; the target's own permission
    // decides, as if it were written in place.
    if (::access(target.c_str(), W_OK) != 0) return kPermissionDenied;
    targetExists = true;
  } else if (errno != ENOENT) {
    return ErrorCodeForPath(errno, target.string());
  }
  target_ = target.string();
  if (role_ == FileRole::kDocument) RemoveStaleTemporaries(target);

  const mode_t mode = targetExists ? (info.st_mode & 0777) : NewFileMode();
  int fd = -1;
  if (ProcFdAvailable()) {
    fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    unnamed_ = fd >= 0;
  }
  // EOPNOTSUPP, EISDIR or EINVAL: the file system or the kernel has no unnamed
  // files.
  if (fd < 0 && (!ProcFdAvailable() || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    fd = ::mkstemp(temporary.data());
    if (fd >= 0) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      temporary_ = std::move(temporary);
      liveSlot_ = AddLive(kNamedTemporary, fd, temporary_, {});
    }
  }
  if (fd < 0) {
    int failure = errno;
    // An unnamed file in a removed folder is refused with EPERM.
    struct stat folder {};
    if (::stat(FolderOf(target).c_str(), &folder) != 0 || folder.st_nlink == 0) failure = ENOENT;
    if (targetExists && (failure == EACCES || failure == EPERM)) {
      // A folder that takes no new files: the target itself is written, its old
      // bytes kept until the new contents are complete.
      fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) {
        int code = ErrorCodeForPath(errno, target_);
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
      liveSlot_ = AddLive(kWrittenInPlace, fd, {}, originalBytes_);
      return 0;
    }
    target_.clear();
    return ErrorCodeForPath(failure, target.string());
  }
  fd_ = fd;
  if (targetExists) {
    KeepOwnerAndMode(fd, info);
  } else {
    // mkstemp makes the file private to its owner.
    ::fchmod(fd, mode);
  }
  return 0;
}

int FileReplacement::Commit() {
  if (fd_ < 0) return kBadFileNameOrNumber;
  if (inPlace_) {
    // In place, the new contents end where the writing stopped; the old bytes
    // beyond them go only once everything else is on the disk.
    off_t length = ::lseek(fd_, 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(fd_, length) != 0 || ::fsync(fd_) != 0) {
      int code = ErrorCodeFromErrno(errno);
      Abandon();
      return code;
    }
    RemoveLive(liveSlot_);
    int fd = fd_;
    fd_ = -1;
    inPlace_ = false;
    std::string().swap(originalBytes_);
    // The new contents are on the disk; a failing close only reports it.
    return ::close(fd) != 0 ? ErrorCodeFromErrno(errno) : 0;
  }
  if (role_ != FileRole::kBatchOutput && ::fsync(fd_) != 0) {
    int code = ErrorCodeFromErrno(errno);
    Abandon();
    return code;
  }
  int code = 0;
  {
    EndSignalsHeld held;
    if (unnamed_) {
      // The complete file gets a name beside the target, then the target's.
      const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
      std::string named;
      int linked = -1;
      for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
        named = TemporaryNameBeside(target_);
        linked = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno != EEXIST) break;
      }
      if (linked != 0) {
        code = ErrorCodeFromErrno(errno);
      } else {
        temporary_ = named;
      }
    }
    if (code == 0) {
      int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0) {
        code = ErrorCodeFromErrno(errno);
      } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        code = ErrorCodeFromErrno(errno);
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
  if (role_ == FileRole::kDocument) SyncFolderOf(target_);
  target_.clear();
  unnamed_ = false;
  return 0;
}

void FileReplacement::Abandon() {
  if (inPlace_ && fd_ >= 0) RestoreBytes(fd_, originalBytes_.data(), originalBytes_.size());
  {
    EndSignalsHeld held;
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    RemoveLive(liveSlot_);
  }
  fd_ = -1;
  temporary_.clear();
  target_.clear();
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

void DropReplacementsInSignalHandler() {
  for (LiveReplacement& live : liveReplacements) {
    int kind = live.kind.load();
    if (kind == kNamedTemporary) ::unlink(live.name.data());
    if (kind == kWrittenInPlace) RestoreBytes(live.fd, live.bytes, live.size);
  }
}

}  // namespace pxm
