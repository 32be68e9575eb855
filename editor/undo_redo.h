// Ctrl+Z and Ctrl+Y. The work file is the session's history, one whole record
// for each drawing action, so taking an action back cuts its record off the end
// of the file and bringing it back appends the same bytes again.
#pragma once

#include "picture/record_writer.h"

namespace pxm {

// Ctrl+Z: with the line or circle tool under way, ends it without recording;
// otherwise cuts the last record off the work file, down to the header at most,
// marks the picture unsaved and redraws. The bell when no record is left.
void TakeBackRecord();
// Ctrl+Y: appends the record last taken back and redraws; the bell when there
// is none.
void BringBackRecord();
// A new drawing action: what was taken back can no longer be brought back.
void ForgetTakenBack();
// A new session: nothing taken back, nothing known of the work file.
void ForgetHistory();

// Every drawing action records through here.
template <typename Record>
void RecordDrawing(const Record& record) {
  ForgetTakenBack();
  WriteRecord(1, record);
}

}  // namespace pxm
