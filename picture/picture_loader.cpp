#include "picture/picture_loader.h"

#include "picture/channels.h"
#include "picture/fields.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {

PictureFile PictureInCurrentFolder(std::string_view name, NameFrom from) { return {CurrentFolderPath(name), from}; }

PictureKind CheckPictureFile(int channel, const PictureFile& file, std::string& firstField) {
  OpenChannelAtPath(channel, file.path, ChannelMode::Input, file.nameFrom);
  firstField = ReadTextField(channel);
  CloseChannel(channel);
  return ClassifyFirstField(firstField);
}

PictureKind CheckPictureFile(int channel, const PictureFile& file) {
  std::string firstField;
  return CheckPictureFile(channel, file, firstField);
}

PictureHeader OpenPicture(int channel, const PictureFile& file) {
  OpenChannelAtPath(channel, file.path, ChannelMode::Input, file.nameFrom);
  return ReadPictureHeader(channel);
}

void EnterPictureMode(float screenMode) { SetScreenMode(RoundToInteger(screenMode)); }

PictureHeader ReplayPictureFile(int channel, const PictureFile& file, RecordVariables& record) {
  PictureHeader header = OpenPicture(channel, file);
  // The mode comes from the header, so that is read first; the switch clears the screen, so it
  // must precede the records or it would wipe what they drew.
  EnterPictureMode(header.screenMode);
  RenderRecords(channel, record);
  return header;
}

}  // namespace pxm
