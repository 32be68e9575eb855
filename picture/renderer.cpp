// The replay reads one record and draws it before reading the next, straight out
// of the channel's block: the record variables are the only storage, and their
// texts keep their capacity from record to record, so a replay allocates nothing
// once it runs and its memory does not depend on the length of the file.
#include "picture/renderer.h"

#include <limits>
#include <string_view>
#include <vector>

#include "picture/channels.h"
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

// Each replayer reads its record's fields; with Draw false it only reads them,
// for a reader that wants to know where the records begin.
template <bool Draw>
void ReplayLine(detail::Channel& channel, RecordVariables& record) {
  record.recordX = detail::ReadNumberFrom(channel);
  record.recordY = detail::ReadNumberFrom(channel);
  record.recordX2 = detail::ReadNumberFrom(channel);
  record.recordY2 = detail::ReadNumberFrom(channel);
  record.recordColour = detail::ReadNumberFrom(channel);
  detail::ReadTextInto(channel, record.recordBox);
  detail::ReadTextInto(channel, record.recordFill);
  if constexpr (!Draw) return;
  // Any other pair of flags is consumed and draws nothing.
  const std::optional<LineShape> shape = LineShapeOfFlags(record.recordBox, record.recordFill);
  if (!shape) return;
  DrawLine(record.recordX, record.recordY, record.recordX2, record.recordY2, RoundToInteger(record.recordColour),
           *shape);
}

// The fill, the point and the text record all begin with a point and a colour.
void ReadPointAndColour(detail::Channel& channel, RecordVariables& record) {
  record.recordX = detail::ReadNumberFrom(channel);
  record.recordY = detail::ReadNumberFrom(channel);
  record.recordColour = detail::ReadNumberFrom(channel);
}

template <bool Draw>
void ReplayFill(detail::Channel& channel, RecordVariables& record) {
  ReadPointAndColour(channel, record);
  if constexpr (!Draw) return;
  FloodFill(record.recordX, record.recordY, RoundToInteger(record.recordColour));
}

template <bool Draw>
void ReplayCircle(detail::Channel& channel, RecordVariables& record) {
  record.recordX = detail::ReadNumberFrom(channel);
  record.recordY = detail::ReadNumberFrom(channel);
  record.recordRadius = detail::ReadNumberFrom(channel);
  record.recordColour = detail::ReadNumberFrom(channel);
  if constexpr (!Draw) return;
  DrawCircle(record.recordX, record.recordY, record.recordRadius, RoundToInteger(record.recordColour));
}

template <bool Draw>
void ReplayPoint(detail::Channel& channel, RecordVariables& record) {
  ReadPointAndColour(channel, record);
  if constexpr (!Draw) return;
  PlotPoint(record.recordX, record.recordY, RoundToInteger(record.recordColour));
}

// For a text record the first point is the text row and column.
template <bool Draw>
void ReplayText(detail::Channel& channel, RecordVariables& record) {
  ReadPointAndColour(channel, record);
  detail::ReadLineInto(channel, record.recordText);
  if constexpr (!Draw) return;
  LocateText(RoundToInteger(record.recordX), RoundToInteger(record.recordY));
  SetColour(RoundToInteger(record.recordColour));
  PrintText(record.recordText, LineEnd::With);
}

enum class Keyword { Line, Fill, Circle, Point, Text, End, Other };

// The keywords are tried in a fixed order; at most one matches.
Keyword KeywordOf(std::string_view lowered) {
  if (lowered == keyword::kLineMatch) return Keyword::Line;
  if (lowered == keyword::kFillMatch) return Keyword::Fill;
  if (lowered == keyword::kCircleMatch) return Keyword::Circle;
  if (lowered == keyword::kPointMatch) return Keyword::Point;
  if (lowered == keyword::kTextMatch) return Keyword::Text;
  if (lowered == keyword::kEndMatch) return Keyword::End;
  return Keyword::Other;
}

// A keyword written as the programs write it, alone on its line in either case
// ("set" or "SET" and CR LF), is recognised in the channel's block without
// being copied; Other means it must be read as a field. A byte with 0x20 added
// equals a lower-case letter only when it is that letter in either case.
Keyword ReadPlainKeyword(detail::Channel& channel) {
  detail::EnsureLookahead(channel);
  const char* p = channel.pos;
  if (channel.end - p < 8 || channel.lineRead != 0) return Keyword::Other;
  auto lower = [p](int i) { return static_cast<char>(p[i] | 0x20); };
  Keyword keyword = Keyword::Other;
  int length = 0;
  if (p[1] == '\r' && p[2] == '\n') {
    length = 1;
    switch (lower(0)) {
      case 'l': keyword = Keyword::Line; break;
      case 'p': keyword = Keyword::Fill; break;
      case 'e': keyword = Keyword::Circle; break;
      case 't': keyword = Keyword::Text; break;
      default: break;
    }
  } else if (p[3] == '\r' && p[4] == '\n') {
    length = 3;
    if (lower(0) == 's' && lower(1) == 'e' && lower(2) == 't') keyword = Keyword::Point;
    if (lower(0) == 'e' && lower(1) == 'n' && lower(2) == 'd') keyword = Keyword::End;
  }
  if (keyword != Keyword::Other) {
    channel.pos = p + length + 2;
    ++channel.line;
  }
  return keyword;
}

// The keyword texts as the record variable holds them, lower-cased.
constexpr std::string_view kKeywordTexts[] = {keyword::kLineMatch,  keyword::kFillMatch, keyword::kCircleMatch,
                                              keyword::kPointMatch, keyword::kTextMatch, keyword::kEndMatch};

using Stop = ReplayStop;

// Replays (Draw) or only reads records. A reader of record starts notes where
// each begins, up to an offset, and reads on past "end" records, which the
// editor appends behind.
struct StartsWanted {
  std::vector<long long>& starts;
  long long until;
  int untilLine = std::numeric_limits<int>::max();
};

template <bool Draw>
Stop RenderUpTo(int channel, RecordVariables& record, long long maxRecords, StartsWanted* wanted = nullptr) {
  detail::Channel& source = detail::InputChannel(channel);
  // A keyword recognised in place is written into recordKeyword only when the
  // replay ends, however it ends, since nothing reads it before.
  Keyword lastPlain = Keyword::Other;
  struct NoteKeyword {
    RecordVariables& record;
    const Keyword& last;
    ~NoteKeyword() {
      if (last != Keyword::Other) record.recordKeyword = kKeywordTexts[static_cast<int>(last)];
    }
  } note{record, lastPlain};
  for (long long count = 0; count < maxRecords; ++count) {
    if (detail::AtEnd(source)) return Stop::FileEnd;
    record.recordLine = source.line;
    if (wanted != nullptr) {
      const long long offset = source.endOffset - (source.end - source.pos);
      if (offset >= wanted->until || source.line >= wanted->untilLine) return Stop::CountReached;
      wanted->starts.push_back(offset);
    }
    Keyword keyword = ReadPlainKeyword(source);
    lastPlain = keyword;
    if (keyword == Keyword::Other) {
      detail::ReadTextInto(source, record.recordKeyword);
      LowerAsciiLetters(record.recordKeyword);
      keyword = KeywordOf(record.recordKeyword);
    }
    switch (keyword) {
      case Keyword::Line: ReplayLine<Draw>(source, record); break;
      case Keyword::Fill: ReplayFill<Draw>(source, record); break;
      case Keyword::Circle: ReplayCircle<Draw>(source, record); break;
      case Keyword::Point: ReplayPoint<Draw>(source, record); break;
      case Keyword::Text: ReplayText<Draw>(source, record); break;
      case Keyword::End:
        if constexpr (Draw) return Stop::EndRecord;
        break;
      // Any other keyword line has been consumed and is passed over.
      case Keyword::Other: break;
    }
  }
  return Stop::CountReached;
}

}  // namespace

void RenderRecords(int channel, RecordVariables& record) { RenderRecordsToEnd(channel, record); }

ReplayEnd RenderRecordsToEnd(int channel, RecordVariables& record) {
  return RenderUpTo<true>(channel, record, std::numeric_limits<long long>::max()) == Stop::EndRecord
             ? ReplayEnd::EndRecord
             : ReplayEnd::FileEnd;
}

bool RenderSomeRecords(int channel, RecordVariables& record, long long maxRecords) {
  if (RenderUpTo<true>(channel, record, maxRecords) != Stop::CountReached) return false;
  return !AtEndOfFile(channel);
}

ReplayStop RenderRecordsFor(int channel, RecordVariables& record, long long maxRecords) {
  return RenderUpTo<true>(channel, record, maxRecords);
}

void ReadRecordStarts(int channel, std::vector<long long>& starts, long long until) {
  RecordVariables scratch;
  StartsWanted wanted{starts, until};
  RenderUpTo<false>(channel, scratch, std::numeric_limits<long long>::max(), &wanted);
}

void ReadRecordStartsBeforeLine(int channel, std::vector<long long>& starts, int untilLine) {
  RecordVariables scratch;
  StartsWanted wanted{starts, std::numeric_limits<long long>::max(), untilLine};
  RenderUpTo<false>(channel, scratch, std::numeric_limits<long long>::max(), &wanted);
}

std::optional<LineShape> LineShapeOfFlags(std::string_view box, std::string_view fill) {
  if (box == keyword::kNo) return LineShape::Line;
  if (box == keyword::kYes && fill == keyword::kNo) return LineShape::Box;
  if (box == keyword::kYes && fill == keyword::kYes) return LineShape::FilledBox;
  return std::nullopt;
}

}  // namespace pxm
