// libFuzzer target for reading and replaying picture files. Each input becomes
// the bytes of a picture file, which goes through the editor's loading path:
// the check of the first field, the header reader, the switch to the header's
// screen mode and the replay of every record. Errors of the error table are the
// designed outcome of bad input and are caught; anything else (a crash, a
// sanitizer report, a leak, a hang) is a fault the fuzzer reports.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture/channels.h"
#include "services/errors.h"
#include "tools/picture_replay.h"

namespace {

constexpr int kChannel = 1;

// The input file lives in a directory of its own. It is named by its full path,
// which the replay opens from inside that directory; the fuzzer's own current
// directory is never changed, so its relative corpus paths keep working.
std::string privateDirectory;
std::string picturePath;

void RemovePrivateDirectory() {
  std::remove(picturePath.c_str());
  rmdir(privateDirectory.c_str());
}

// The directory goes where PXM_FUZZ_TMP says (the fuzz script's own work
// folder, removed after the run even when a crash skips the exit handlers), else
// into memory where there is one: rewriting a truncated file on ext4 forces it
// out to the disk at every close, which would cost milliseconds per input.
void MakePrivateDirectory() {
  struct stat shm {};
  const char* base = std::getenv("PXM_FUZZ_TMP");
  if (base == nullptr || *base == '\0') {
    base = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp";
  }
  std::string pattern = std::string(base) + "/pxm-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("fuzz_picture: private directory");
    std::abort();
  }
  privateDirectory = pattern;
  picturePath = privateDirectory + "/FUZZ.PXM";
  std::atexit(RemovePrivateDirectory);
}

void WritePictureFile(const std::uint8_t* data, std::size_t size) {
  int fd = open(picturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written <= 0) std::abort();
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool made = (MakePrivateDirectory(), true);
  (void)made;
  WritePictureFile(data, size);
  try {
    if (pxm::CheckPictureFile(kChannel, picturePath) == pxm::PictureKind::Pixmora10) {
      pxm::RecordVariables record;
      pxm::ReplayPictureFile(kChannel, picturePath, record);
    }
  } catch (const pxm::RuntimeError&) {
    // The designed end of a file the programs cannot take.
  }
  pxm::CloseAllChannels();
  return 0;
}
