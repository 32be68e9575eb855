#include "services/file_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace pxm
