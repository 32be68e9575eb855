/*
 * Builds the lines of a picture file in the order the replay reads them back. The Append functions
 * add a header or a record to a string, texts bare and numbers as number fields; the Write
 * functions collect these lines in a local string and pass it to WriteLines in a single call. No
 * line says which value it holds, so the order of the calls is the format: swapping two would put
 * values into the wrong variables at replay.
 */
#include "picture/record_writer.h"

#include "picture/fields.h"
#include "picture/number_field.h"

namespace pxm {
namespace {

// Nothing is escaped, so text must be a single line; a line break inside it would shift every
// field behind it.
void AppendText(std::string& out, std::string_view text) {
  out.append(text);
  out.append("\r\n");
}

// 639 goes out as " 639 " and CR LF, seven bytes.
void AppendNumber(std::string& out, float value) {
  out.append(NumberField(value));
  out.append("\r\n");
}

template <typename Record>
void WriteWhole(int channel, const Record& record) {
  std::string lines;
  AppendRecord(lines, record);
  WriteLines(channel, lines);
}

}  // namespace

void AppendHeader(std::string& out, const NewPictureHeader& header) {
  AppendText(out, kPictureMagic);
  AppendText(out, kPictureSignature);
  AppendText(out, header.createdName);
  AppendText(out, header.creationDate);
  AppendText(out, header.creationTime);
  AppendText(out, header.title);
  AppendText(out, header.description);
  AppendText(out, header.screenMode);
}

void AppendRecord(std::string& out, const LineRecord& record) {
  AppendText(out, keyword::kLine);
  AppendNumber(out, record.x1);
  AppendNumber(out, record.y1);
  AppendNumber(out, record.x2);
  AppendNumber(out, record.y2);
  AppendNumber(out, record.colour);
  AppendText(out, record.box);
  AppendText(out, record.fill);
}

void AppendRecord(std::string& out, const CircleRecord& record) {
  AppendText(out, keyword::kCircle);
  AppendNumber(out, record.x);
  AppendNumber(out, record.y);
  // The radius stands before the colour, as ReplayCircle reads them.
  AppendNumber(out, record.radius);
  AppendNumber(out, record.colour);
}

void AppendRecord(std::string& out, const FillRecord& record) {
  AppendText(out, keyword::kFill);
  AppendNumber(out, record.x);
  AppendNumber(out, record.y);
  AppendNumber(out, record.colour);
}

void AppendRecord(std::string& out, const PointRecord& record) {
  AppendText(out, keyword::kPoint);
  AppendNumber(out, record.x);
  AppendNumber(out, record.y);
  AppendNumber(out, record.colour);
}

void AppendRecord(std::string& out, const TextRecord& record) {
  AppendText(out, keyword::kText);
  // Row before column: the replay reads them into recordX and recordY and hands them to LocateText
  // in that order.
  AppendNumber(out, record.row);
  AppendNumber(out, record.column);
  AppendNumber(out, record.colour);
  AppendText(out, record.text);
}

void AppendEndRecord(std::string& out) { AppendText(out, keyword::kEnd); }

void WriteHeader(int channel, const NewPictureHeader& header) {
  std::string lines;
  AppendHeader(lines, header);
  WriteLines(channel, lines);
}

void WriteRecord(int channel, const LineRecord& record) { WriteWhole(channel, record); }
void WriteRecord(int channel, const CircleRecord& record) { WriteWhole(channel, record); }
void WriteRecord(int channel, const FillRecord& record) { WriteWhole(channel, record); }
void WriteRecord(int channel, const PointRecord& record) { WriteWhole(channel, record); }
void WriteRecord(int channel, const TextRecord& record) { WriteWhole(channel, record); }

}  // namespace pxm
