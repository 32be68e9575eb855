#include "files/file_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/file_replacement.h"
#include "program/program_end.h"
#include "services/errors.h"

namespace pxm {
namespace {

int CopyAsBackup(const std::string& name, const std::string& backup) {
  int in = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return ErrorCodeFromErrno(errno);
  int readFailure = 0;
  int code = WriteFileReplacing(
      backup,
      [&](std::FILE* out) {
        char buffer[64 * 1024];
        for (;;) {
          ssize_t got = ::read(in, buffer, sizeof buffer);
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) readFailure = errno;
          if (got <= 0) return got == 0;
          if (std::fwrite(buffer, 1, static_cast<std::size_t>(got), out) != static_cast<std::size_t>(got)) return false;
        }
      },
      FileRole::kDocument, NameFrom::kProgram);
  ::close(in);
  return readFailure != 0 ? ErrorCodeFromErrno(readFailure) : code;
}

}  // namespace

int KeepAsBackup(const std::string& name, const std::string& backup) {
  const std::string temporary = "." + backup + ".linked";
  // A program ended by a signal never leaves the temporary name behind.
  EndSignalsHeld held;
  // Left by a program killed between the link and the rename.
  ::unlink(temporary.c_str());
  if (::linkat(AT_FDCWD, name.c_str(), AT_FDCWD, temporary.c_str(), 0) != 0) {
    int failure = errno;
    // A file system without hard links (FAT, some network shares).
    if (failure == EPERM || failure == EOPNOTSUPP || failure == EMLINK) return CopyAsBackup(name, backup);
    return ErrorCodeFromErrno(failure);
  }
  if (::rename(temporary.c_str(), backup.c_str()) != 0) {
    int failure = errno;
    ::unlink(temporary.c_str());
    return ErrorCodeFromErrno(failure);
  }
  // A rename between two names of one file leaves both.
  ::unlink(temporary.c_str());
  return 0;
}

}  // namespace pxm
