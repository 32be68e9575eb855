// Replays the records of a picture file onto the screen, one record at a time as
// it is read: nothing of the picture is kept in memory.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/drawing.h"

namespace pxm {

// The record being replayed. Each record overwrites the values it reads; the
// others keep what earlier records left.
struct RecordVariables {
  std::string recordKeyword;
  float recordX = 0;
  float recordY = 0;
  float recordX2 = 0;
  float recordY2 = 0;
  float recordColour = 0;
  std::string recordBox;
  std::string recordFill;
  float recordRadius = 0;
  std::string recordText;
  // Line of the file the record's keyword stands on, so that a failing record
  // can be named.
  int recordLine = 0;
};

// The figure a line record's flags ask for: "n" a line, "j" "n" an outlined box,
// "j" "j" a filled box. Flags are compared exactly; any other pair draws nothing.
std::optional<LineShape> LineShapeOfFlags(std::string_view box, std::string_view fill);

// Reads and draws records from the channel (open for input, standing at the
// first record) until the end of the file or an "end" record. The screen must
// already be in the picture's mode.
void RenderRecords(int channel, RecordVariables& record);
// Where a replay to the end stopped.
enum class ReplayEnd { FileEnd, EndRecord };
// RenderRecords, telling where it stopped.
ReplayEnd RenderRecordsToEnd(int channel, RecordVariables& record);
// The same, stopping after at most maxRecords records (every keyword line read
// counts as one). True while records may be left; false once the replay has
// reached the end of the file or an "end" record.
bool RenderSomeRecords(int channel, RecordVariables& record, long long maxRecords);
// The same, telling why it stopped.
enum class ReplayStop { CountReached, FileEnd, EndRecord };
ReplayStop RenderRecordsFor(int channel, RecordVariables& record, long long maxRecords);

// Reads the records from the channel's position to the end of the file, or to
// the first that begins at until or later, as the replay reads them but drawing
// nothing and reading on past "end" records, adding to starts the offset each
// begins at. A field the replay would refuse raises its error, as the replay
// does.
void ReadRecordStarts(int channel, std::vector<long long>& starts,
                      long long until = std::numeric_limits<long long>::max());
// The same, to the first record that begins on line untilLine (from 1) or later.
void ReadRecordStartsBeforeLine(int channel, std::vector<long long>& starts, int untilLine);

}  // namespace pxm
