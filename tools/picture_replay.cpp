/*
 * Reads picture files through a numbered channel: one function classifies a file by its first
 * field alone, the other draws its records.
 */
#include "tools/picture_replay.h"

#include "picture/channels.h"
#include "picture/fields.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {

PictureKind CheckPictureFile(int channel, const std::string& path) {
  OpenChannelAtPath(channel, path, ChannelMode::Input);
  std::string firstField = ReadTextField(channel);
  CloseChannel(channel);
  return ClassifyFirstField(firstField);
}

PictureHeader ReplayPictureFile(int channel, const std::string& path, RecordVariables& record) {
  OpenChannelAtPath(channel, path, ChannelMode::Input);
  PictureHeader header = ReadPictureHeader(channel);
  // The mode comes from the header, so this sits between reading it and drawing.
  SetScreenMode(RoundToInteger(header.screenMode));
  RenderRecords(channel, record);
  return header;
}

}  // namespace pxm
