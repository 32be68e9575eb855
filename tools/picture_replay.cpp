#include "tools/picture_replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "picture/channels.h"
#include "picture/fields.h"
#include "services/codepage.h"
#include "services/errors.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {

namespace {

// Holds the directory that was current when it was made and goes back to it
// when it ends, also when the open in between raised an error.
class DirectoryReturn {
 public:
  DirectoryReturn() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) RaiseError(ErrorCodeFromErrno(errno));
  }
  ~DirectoryReturn() {
    // Failing to return would silently move every later relative path, so it
    // is treated as impossible rather than ignored.
    if (fchdir(fd_) != 0) std::abort();
    close(fd_);
  }
  DirectoryReturn(const DirectoryReturn&) = delete;
  DirectoryReturn& operator=(const DirectoryReturn&) = delete;

 private:
  int fd_;
};

}  // namespace

PictureKind ClassifyFirstField(std::string_view field) {
  if (field == "PXM10") return PictureKind::Pixmora10;
  if (field.substr(0, 3) == "PXM") return PictureKind::WrongVersion;
  return PictureKind::Foreign;
}

void OpenInputPath(int channel, const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    OpenChannel(channel, Cp437FromUtf8(path), ChannelMode::Input);
    return;
  }
  std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  std::string name = path.substr(slash + 1);
  DirectoryReturn back;
  if (chdir(directory.c_str()) != 0) {
    RaiseError(errno == ENOENT ? kPathNotFound : ErrorCodeFromErrno(errno));
  }
  OpenChannel(channel, Cp437FromUtf8(name), ChannelMode::Input);
}

PictureKind CheckPictureFile(int channel, const std::string& path) {
  OpenInputPath(channel, path);
  std::string firstField = ReadTextField(channel);
  CloseChannel(channel);
  return ClassifyFirstField(firstField);
}

PictureHeader ReplayPictureFile(int channel, const std::string& path, RecordVariables& record) {
  OpenInputPath(channel, path);
  PictureHeader header = ReadPictureHeader(channel);
  SetScreenMode(RoundToInteger(header.screenMode));
  RenderRecords(channel, record);
  return header;
}

}  // namespace pxm
