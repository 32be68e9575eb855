/*
 * Takes a picture from its path to the screen. The kind check opens and closes the file for
 * itself; a replay opens it afresh, reads the header, sets the screen mode and draws the records
 * from where the channel then stands. Neither replay checks the kind.
 */
#include "picture/picture_loader.h"

#include "picture/channels.h"
#include "picture/fields.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {

PictureFile PictureInCurrentFolder(std::string_view name, NameFrom from) { return {CurrentFolderPath(name), from}; }

PictureKind CheckPictureFile(int channel, const PictureFile& file, std::string& firstField) {
  OpenChannelAtPath(channel, file.path, ChannelMode::Input, file.nameFrom);
  // An empty file raises error 62 here, with the channel still open.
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
  EnterPictureMode(header.screenMode);
  RenderRecords(channel, record);
  return header;
}

bool ReplayPictureFileWithin(int channel, const PictureFile& file, RecordVariables& record,
                             std::chrono::steady_clock::duration budget) {
  // Opening the file and reading its header count against the budget too.
  const auto until = std::chrono::steady_clock::now() + budget;
  const PictureHeader header = OpenPicture(channel, file);
  EnterPictureMode(header.screenMode);
  // No record takes long (a fill covers the screen once at most), so a few at
  // a time overrun the budget by little.
  constexpr long long kRecordsBetweenLooks = 16;
  // The clock is read only after a full batch: a zero budget still replays up to 16 records, and a
  // late finish still returns true.
  while (RenderRecordsFor(channel, record, kRecordsBetweenLooks) == ReplayStop::CountReached) {
    if (std::chrono::steady_clock::now() >= until) return false;
  }
  return true;
}

}  // namespace pxm
