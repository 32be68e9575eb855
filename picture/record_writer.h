// The one place where picture files are written: the eight header lines of a new
// picture and one record of each kind. Every writer of pictures (the creator, the
// editor's tools, the tools and tests that make pictures) goes through here, so
// the layout of a record exists once.
//
// Each record is built whole in memory and handed to its channel in one piece:
// on the work file, opened for appending, that is one write to the system, so a
// program stopped at any moment leaves the file ending after a whole record.
#pragma once

#include <string>
#include <string_view>

#include "picture/record_keywords.h"

namespace pxm {

// The header of a new picture. Line 1 ("PXM10") and line 2 (the signature) are
// the same for every picture; line 8 is the screen mode as text ("12").
struct NewPictureHeader {
  std::string createdName;   // line 3, e.g. HAUS.PXM
  std::string creationDate;  // line 4, MM-DD-YYYY
  std::string creationTime;  // line 5, HH:MM:SS
  std::string title;         // line 6
  std::string description;   // line 7
  std::string screenMode = "12";
};

inline constexpr std::string_view kPictureMagic = "PXM10";
inline constexpr std::string_view kPictureSignature = "Pixmora File by Tarnwick";

// A line, outlined box or filled box from (x1, y1) to (x2, y2); box and fill
// are the flags "j" or "n".
struct LineRecord {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, colour = 0;
  std::string_view box = keyword::kNo;
  std::string_view fill = keyword::kNo;
};
struct CircleRecord {
  float x = 0, y = 0, radius = 0, colour = 0;
};
struct FillRecord {
  float x = 0, y = 0, colour = 0;
};
struct PointRecord {
  float x = 0, y = 0, colour = 0;
};
// Text at a text cell: row and column from 1.
struct TextRecord {
  float row = 0, column = 0, colour = 0;
  std::string_view text;
};

// The lines of a header or a record, each ending in CR LF, appended to out.
// Numbers go in the number-field form, as stored: nothing is rounded.
void AppendHeader(std::string& out, const NewPictureHeader& header);
void AppendRecord(std::string& out, const LineRecord& record);
void AppendRecord(std::string& out, const CircleRecord& record);
void AppendRecord(std::string& out, const FillRecord& record);
void AppendRecord(std::string& out, const PointRecord& record);
void AppendRecord(std::string& out, const TextRecord& record);
void AppendEndRecord(std::string& out);

// The same, written to a channel open for output or appending, in one piece.
void WriteHeader(int channel, const NewPictureHeader& header);
void WriteRecord(int channel, const LineRecord& record);
void WriteRecord(int channel, const CircleRecord& record);
void WriteRecord(int channel, const FillRecord& record);
void WriteRecord(int channel, const PointRecord& record);
void WriteRecord(int channel, const TextRecord& record);

}  // namespace pxm
