#include "files/file_replacement.h"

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

#include "files/file_replacement_testing.h"
#include "files/written_files.h"
#include "program/program_end.h"
#include "services/errors.h"

namespace pxm {
namespace {

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// What a signal handler must undo of a replacement in progress: a named
// temporary to remove, or old bytes to put back into a target written in place
// and then its copy beside it to remove.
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
  // A switch-off from now on must undo what the table holds.
  static const bool undoArmed = (OnSwitchOff(DropReplacementsInSignalHandler), true);
  (void)undoArmed;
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
// Returns true once they are on the disk.
bool RestoreBytes(int fd, const char* bytes, std::size_t size) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  if (WriteAllBytes(fd, bytes, size) != 0) return false;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return false;
  return ::fsync(fd) == 0;
}

bool namedTemporariesOnly = false;

// Unnamed files are linked into a folder through /proc; without it, or on a file
// system that has none, named temporaries are used.
bool ProcFdAvailable() {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available && !namedTemporariesOnly;
}

// Temporaries and copies are named ".pxm-", eight letters drawn from the
// target's name, a mark, and six letters that differ from call to call: the
// name stays 20 bytes long whatever the target's, and the stale ones of one
// target are known without the others. A temporary's mark is "-", a copy's "~".
constexpr char kTemporaryStart[] = ".pxm-";
constexpr std::size_t kTemporaryStartSize = sizeof kTemporaryStart - 1;
constexpr std::size_t kTemporaryNameSize = kTemporaryStartSize + 8 + 1 + 6;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string LettersOf(std::uint64_t value, int count) {
  std::string letters;
  for (int i = 0; i < count; ++i) {
    letters.push_back(kLetters[value % 62]);
    value = value / 62 ^ (value << 29);
  }
  return letters;
}

// FNV-1a of the target's name.
std::string NameLetters(const std::string& targetName) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : targetName) hash = (hash ^ c) * 0x100000001b3ull;
  return LettersOf(hash, 8);
}

std::string TemporaryStem(const std::filesystem::path& target, char mark) {
  return (FolderOf(target) / (kTemporaryStart + NameLetters(target.filename().string()) + mark)).string();
}

// A temporary name (mark '-') or a copy's (mark '~') beside target, whose last
// six letters differ from call to call and from process to process.
std::string TemporaryNameBeside(const std::filesystem::path& target, char mark) {
  static std::uint64_t counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t value = (static_cast<std::uint64_t>(::getpid()) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                        (++counter * 0x9E3779B97F4A7C15ull);
  return TemporaryStem(target, mark) + LettersOf(value, 6);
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

// EOPNOTSUPP, EISDIR or EINVAL: the file system or the kernel has no unnamed
// files.
bool NoUnnamedFiles(int failure) {
  return !ProcFdAvailable() || failure == EOPNOTSUPP || failure == EISDIR || failure == EINVAL;
}

bool AllLetters(const std::string& name, std::size_t from) {
  for (std::size_t i = from; i < name.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// A temporary of the target, or one ".NAME.XXXXXX" that earlier builds named
// after it. Copies of targets written in place are not among them: after a
// kill such a copy may be the only whole one of its file.
bool IsTemporaryNameOf(const std::string& name, const std::string& targetName, const std::string& nameLetters) {
  const std::string stem = kTemporaryStart + nameLetters + '-';
  if (name.size() == kTemporaryNameSize && name.starts_with(stem)) return AllLetters(name, stem.size());
  const std::string oldStem = "." + targetName + ".";
  return name.size() == oldStem.size() + 6 && name.starts_with(oldStem) && AllLetters(name, oldStem.size());
}

// A kill in the moment between a new file's two names leaves it under the
// temporary one; the next replacement of the same target removes it. Programs do
// not write one target at the same time, so a temporary name seen here is dead.
// Only plain files of the running user are removed: in a shared folder a name
// of the pattern may be anyone's.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
  const std::string targetName = target.filename().string();
  const std::string nameLetters = NameLetters(targetName);
  const uid_t self = ::geteuid();
  std::error_code failure;
  for (std::filesystem::directory_iterator entry(FolderOf(target), failure), end; !failure && entry != end;
       entry.increment(failure)) {
    if (!IsTemporaryNameOf(entry->path().filename().string(), targetName, nameLetters)) continue;
    struct stat info {};
    if (::lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == self) {
      ::unlink(entry->path().c_str());
    }
  }
}

// The rule of the kernel's protected symbolic links: in a sticky folder that
// everyone may write, a link is followed only when it is the follower's own or
// the folder owner's, since anyone else may have planted it there.
bool MayFollow(const struct stat& link, const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return true;
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

// The file a user's name leads to, its links followed where that rule allows
// (also a link naming a file not made yet). Returns 0, 70 for a link the rule
// refuses, or 75 for one that cannot be read or links that loop.
int FollowUserLinks(const std::string& path, std::string& target) {
  std::filesystem::path at = path;
  struct stat link {};
  for (int hops = 0; ::lstat(at.c_str(), &link) == 0 && S_ISLNK(link.st_mode); ++hops) {
    if (hops == 40) return kPathFileAccessError;
    if (!MayFollow(link, FolderOf(at))) return kPermissionDenied;
    std::error_code failure;
    std::filesystem::path next = std::filesystem::read_symlink(at, failure);
    if (failure) return kPathFileAccessError;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  target = at.string();
  return 0;
}

// The file a name stands for: a name the programs chose is never followed.
int ResolveName(const std::string& path, NameFrom from, std::string& target) {
  if (from == NameFrom::kUser) return FollowUserLinks(path, target);
  target = path;
  return 0;
}

bool InGroup(gid_t group) {
  if (group == ::getegid()) return true;
  gid_t groups[256];
  int count = ::getgroups(256, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == group) return true;
  }
  return false;
}

// Whether the process may give a new file the owner and group of old.
bool MayGiveOwnerBack(const struct stat& old) {
  return ::geteuid() == 0 || (old.st_uid == ::geteuid() && InGroup(old.st_gid));
}

// Whether the folder lets the process put a new file under the name of entry:
// a sticky folder lets only the owners of the entry or of the folder do it.
bool MayReplaceName(const std::filesystem::path& folder, const struct stat& entry) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0) return false;
  const uid_t self = ::geteuid();
  return (info.st_mode & S_ISVTX) == 0 || self == 0 || entry.st_uid == self || info.st_uid == self;
}

// The replacement is a new file of the process's own; it takes the owner and
// group of the file it replaces, and then the permission bits again, since a
// change of owner clears the set-user and set-group bits.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  struct stat made {};
  if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Checked before the rename way was taken; only a race ends here.
    }
  }
  ::fchmod(fd, old.st_mode & 07777);
}

mode_t NewFileMode() {
#ifdef __EMSCRIPTEN__
  // The browser's folder has no umask (the call fails); files get the usual mode.
  return 0644;
#endif
  mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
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
  std::string target;
  code = ResolveName(path, from, target);
  if (code != 0) return -1;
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
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, flags & O_APPEND);
  return fd;
}

int FileReplacement::Begin(const std::string& path, FileRole role, NameFrom from) {
  Abandon();
  role_ = role;
  std::string target;
  if (int code = ResolveName(path, from, target)) return code;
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
  if (role_ != FileRole::kOutput && role_ != FileRole::kCallersOutput) RemoveStaleTemporaries(target);
  // A rename would cut a second link off from the new contents, or give the
  // file to the process, or is refused by a sticky folder, or would leave the
  // caller holding the old file.
  if (targetExists && (role_ == FileRole::kCallersOutput || info.st_nlink != 1 || !MayGiveOwnerBack(info) ||
                       !MayReplaceName(folder, info))) {
    return BeginInPlace();
  }

  const mode_t mode = targetExists ? (info.st_mode & 0777) : NewFileMode();
  int fd = -1;
  if (ProcFdAvailable()) {
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    unnamed_ = fd >= 0;
  }
  if (fd < 0 && NoUnnamedFiles(errno)) {
    std::string temporary = TemporaryStem(target, '-') + "XXXXXX";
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
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0 || folderInfo.st_nlink == 0) failure = ENOENT;
    // A folder that takes no new files.
    if (targetExists && (failure == EACCES || failure == EPERM)) return BeginInPlace();
    target_.clear();
    return ErrorCodeForPath(failure, target);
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
    liveSlot_ = AddLive(kWrittenInPlace, fd, {}, originalBytes_);
    return 0;
  }
  // The copy gets its name only once it is whole where the file system has
  // unnamed files; a named one is in the table from its start.
  int copyFd = -1;
  bool unnamedCopy = false;
  const std::string folder = FolderOf(target_).string();
  if (ProcFdAvailable()) {
    copyFd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    unnamedCopy = copyFd >= 0;
  }
  if (copyFd < 0 && NoUnnamedFiles(errno)) {
    std::string copy = TemporaryStem(target_, '~') + "XXXXXX";
    EndSignalsHeld held;
    copyFd = ::mkstemp(copy.data());
    if (copyFd >= 0) {
      backup_ = std::move(copy);
      liveSlot_ = AddLive(kWrittenInPlace, fd, backup_, originalBytes_);
    }
  }
  // A folder that takes no new files takes no copy either; any other failure
  // to make one (a full disk, an I/O error) ends the save before it begins.
  int failure = 0;
  if (copyFd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) {
      liveSlot_ = AddLive(kWrittenInPlace, fd, {}, originalBytes_);
      return 0;
    }
    failure = errno;
  } else {
    failure = WriteAllBytes(copyFd, originalBytes_.data(), originalBytes_.size());
    if (failure == 0 && ::fsync(copyFd) != 0) failure = errno;
    if (failure == 0 && unnamedCopy) {
      EndSignalsHeld held;
      std::string named;
      failure = LinkBeside(copyFd, target_, '~', named);
      if (failure == 0) {
        backup_ = std::move(named);
        liveSlot_ = AddLive(kWrittenInPlace, fd, backup_, originalBytes_);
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
      if (int failure = LinkBeside(fd_, target_, '-', named)) {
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
    if (kind == kWrittenInPlace && RestoreBytes(live.fd, live.bytes, live.size) && live.name[0] != '\0') {
      ::unlink(live.name.data());
    }
  }
}

}  // namespace pxm
