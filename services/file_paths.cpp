#include "services/file_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "services/errors.h"

namespace pxm {
namespace {

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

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

int CreateTemporaryBeside(const std::filesystem::path& target, std::string& temporaryPath) {
  mode_t mask = ::umask(022);
  ::umask(mask);
  mode_t fileMode = static_cast<mode_t>(0666 & ~mask);
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) fileMode = status.st_mode & 07777;

  temporaryPath = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temporaryPath.data());
  if (fd < 0) return -1;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  // mkstemp makes the file private to its owner.
  ::fchmod(fd, fileMode);
  return fd;
}

void SyncFolderOf(const std::filesystem::path& path) {
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  std::filesystem::path target = FollowLinks(path);
  struct stat status {};
  if (target.empty() || (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode))) {
    return kPathFileAccessError;
  }
  std::string temporary;
  int fd = CreateTemporaryBeside(target, temporary);
  if (fd < 0) return errno == ENOENT ? kPathNotFound : ErrorCodeFromErrno(errno);
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    int code = ErrorCodeFromErrno(errno);
    ::close(fd);
    std::remove(temporary.c_str());
    return code;
  }
  errno = 0;
  bool written = false;
  try {
    written = write(file);
  } catch (...) {
    std::fclose(file);
    std::remove(temporary.c_str());
    throw;
  }
  // A full disk often shows only when the last buffered bytes are flushed.
  written = std::fflush(file) == 0 && written;
  int code = written ? 0 : (errno != 0 ? ErrorCodeFromErrno(errno) : kDeviceIoError);
  written = std::ferror(file) == 0 && written;
  if (std::fclose(file) != 0 && written) {
    written = false;
    code = ErrorCodeFromErrno(errno);
  }
  if (written && std::rename(temporary.c_str(), target.c_str()) == 0) {
    SyncFolderOf(target);
    return 0;
  }
  if (written) code = ErrorCodeFromErrno(errno);
  if (code == 0) code = kDeviceIoError;
  std::remove(temporary.c_str());
  return code;
}

}  // namespace pxm
