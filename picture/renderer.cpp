// The replay reads one record and draws it before reading the next, straight out
// of the channel's block: the record variables are the only storage, and their
// texts keep their capacity from record to record, so a replay allocates nothing
// once it runs and its memory does not depend on the length of the file.
#include "picture/renderer.h"

#include <limits>
#include <string_view>

#include "picture/field_reader.h"
#include "picture/record_keywords.h"
#include "services/drawing.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {
namespace {

void LowerAsciiLetters(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

void ReplayLine(detail::Channel& channel, RecordVariables& record) {
  record.recordX = detail::ReadNumberFrom(channel);
  record.recordY = detail::ReadNumberFrom(channel);
  record.recordX2 = detail::ReadNumberFrom(channel);
  record.recordY2 = detail::ReadNumberFrom(channel);
  record.recordColour = detail::ReadNumberFrom(channel);
  detail::ReadTextInto(channel, record.recordBox);
  detail::ReadTextInto(channel, record.recordFill);
  // Flags are compared exactly; any other pair is consumed and draws nothing.
  LineShape shape;
  if (record.recordBox == keyword::kNo) {
    shape = LineShape::Line;
  } else if (record.recordBox == keyword::kYes && record.recordFill == keyword::kNo) {
    shape = LineShape::Box;
  } else if (record.recordBox == keyword::kYes && record.recordFill == keyword::kYes) {
    shape = LineShape::FilledBox;
  } else {
    return;
  }
  DrawLine(record.recordX, record.recordY, record.recordX2, record.recordY2,
           RoundToInteger(record.recordColour), shape);
}

// The fill, the point and the text record all begin with a point and a colour.
void ReadPointAndColour(detail::Channel& channel, RecordVariables& record) {
  record.recordX = detail::ReadNumberFrom(channel);
  record.recordY = detail::ReadNumberFrom(channel);
  record.recordColour = detail::ReadNumberFrom(channel);
}

void ReplayFill(detail::Channel& channel, RecordVariables& record) {
  ReadPointAndColour(channel, record);
  FloodFill(record.recordX, record.recordY, RoundToInteger(record.recordColour));
}

void ReplayCircle(detail::Channel& channel, RecordVariables& record) {
  record.recordX = detail::ReadNumberFrom(channel);
  record.recordY = detail::ReadNumberFrom(channel);
  record.recordRadius = detail::ReadNumberFrom(channel);
  record.recordColour = detail::ReadNumberFrom(channel);
  DrawCircle(record.recordX, record.recordY, record.recordRadius, RoundToInteger(record.recordColour));
}

void ReplayPoint(detail::Channel& channel, RecordVariables& record) {
  ReadPointAndColour(channel, record);
  PlotPoint(record.recordX, record.recordY, RoundToInteger(record.recordColour));
}

// For a text record the first point is the text row and column.
void ReplayText(detail::Channel& channel, RecordVariables& record) {
  ReadPointAndColour(channel, record);
  detail::ReadLineInto(channel, record.recordText);
  LocateText(RoundToInteger(record.recordX), RoundToInteger(record.recordY));
  SetColour(RoundToInteger(record.recordColour));
  PrintText(record.recordText, LineEnd::With);
}

}  // namespace

void RenderRecords(int channel, RecordVariables& record) {
  RenderSomeRecords(channel, record, std::numeric_limits<long long>::max());
}

bool RenderSomeRecords(int channel, RecordVariables& record, long long maxRecords) {
  detail::Channel& source = detail::InputChannel(channel);
  for (long long count = 0; count < maxRecords; ++count) {
    if (detail::AtEnd(source)) return false;
    record.recordLine = source.line;
    detail::ReadTextInto(source, record.recordKeyword);
    LowerAsciiLetters(record.recordKeyword);
    const std::string_view read = record.recordKeyword;
    if (read == keyword::kLineMatch) {
      ReplayLine(source, record);
    } else if (read == keyword::kFillMatch) {
      ReplayFill(source, record);
    } else if (read == keyword::kCircleMatch) {
      ReplayCircle(source, record);
    } else if (read == keyword::kPointMatch) {
      ReplayPoint(source, record);
    } else if (read == keyword::kTextMatch) {
      ReplayText(source, record);
    } else if (read == keyword::kEndMatch) {
      return false;
    }
    // Any other keyword line has been consumed and is passed over.
  }
  return !detail::AtEnd(source);
}

}  // namespace pxm
