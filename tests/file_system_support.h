// Test support for what the file system may do to a write: a child process to
// fail in, a user without root's rights, and a small disk that fills up.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace pxm::testing {

// Runs the body in a child process and returns its exit status (the body's
// result, or 0); 254 when the child did not exit by itself.
inline int InChild(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

// In a child: drop root, so permissions count.
inline bool BecomeNobody() { return ::setgid(65534) == 0 && ::setuid(65534) == 0; }

// In a child run as root: a private 64 KiB file system mounted over the folder,
// which becomes the current one again. False where no private mount can be made.
inline bool MountSmallDisk(const std::filesystem::path& folder) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
  // The mount hides the folder's old contents; the current folder must be
  // entered again to be the new file system.
  return ::chdir(folder.c_str()) == 0;
}

// Fills the current file system with the file FILL, then gives back the given
// number of bytes, so that exactly that much room is left.
inline void FillDiskLeaving(std::size_t bytesLeft) {
  int fd = ::open("FILL", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string block(4096, 'x');
  off_t size = 0;
  for (ssize_t written; (written = ::write(fd, block.data(), block.size())) > 0;) size += written;
  if (::ftruncate(fd, size > static_cast<off_t>(bytesLeft) ? size - static_cast<off_t>(bytesLeft) : 0) != 0) {
    size = 0;
  }
  ::close(fd);
}

}  // namespace pxm::testing
