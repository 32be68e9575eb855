// The record writer: each record kind as the exact lines the editor appends, and
// a header of a new picture.
#include "picture/record_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "picture/channels.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"

namespace pxm {
namespace {

// Numbers stand between a leading and a trailing space, with a minus sign taking the leading
// place, while keywords, flags and text carry no padding.
TEST(RecordWriterTest, EachRecordKindHasItsExactLines) {
  struct Row {
    const char* kind;
    std::function<void(std::string&)> append;
    std::string expected;
  };
  const Row rows[] = {
      {"line",
       [](std::string& out) {
         // The two flags are left out here, so the "n" and "n" in the expected lines come from the
         // record's defaults.
         AppendRecord(out, LineRecord{100, 50, 10, 20, 1});
       },
       "L\r\n 100 \r\n 50 \r\n 10 \r\n 20 \r\n 1 \r\nn\r\nn\r\n"},
      {"filled box",
       [](std::string& out) {
         AppendRecord(out, LineRecord{0, 0, 639, 479, 15, "j", "j"});
       },
       "L\r\n 0 \r\n 0 \r\n 639 \r\n 479 \r\n 15 \r\nj\r\nj\r\n"},
      {"circle, values as stored",
       [](std::string& out) {
         // A fraction below one loses its zero before the point: -0.25 becomes "-.25 ".
         AppendRecord(out, CircleRecord{-0.25f, 2.5f, 0.5f, 256});
       },
       "E\r\n-.25 \r\n 2.5 \r\n .5 \r\n 256 \r\n"},
      {"fill",
       [](std::string& out) {
         AppendRecord(out, FillRecord{-1, 0, 0});
       },
       "P\r\n-1 \r\n 0 \r\n 0 \r\n"},
      {"point",
       [](std::string& out) {
         AppendRecord(out, PointRecord{1e7f, 3, 4});
       },
       "set\r\n 1E+07 \r\n 3 \r\n 4 \r\n"},
      {"text",
       [](std::string& out) {
         // Quotes and the comma go out unescaped, so the text can only be read back as a whole
         // line.
         AppendRecord(out, TextRecord{2, 5, 14, "Hallo, \"Welt\""});
       },
       "t\r\n 2 \r\n 5 \r\n 14 \r\nHallo, \"Welt\"\r\n"},
      {"end", [](std::string& out) { AppendEndRecord(out); }, "end\r\n"},
      {"header",
       [](std::string& out) {
         // Five values are given; the closing "12" is the default screen mode.
         AppendHeader(out, NewPictureHeader{"HAUS.PXM", "03-15-1995", "14:05:09", "Mein Haus", "Ein Test"});
       },
       "PXM10\r\nPixmora File by Tarnwick\r\nHAUS.PXM\r\n03-15-1995\r\n14:05:09\r\nMein Haus\r\nEin Test\r\n12\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    // Starting from a filled string shows that records are added behind what is there.
    std::string out = "before\r\n";
    row.append(out);
    EXPECT_EQ(out, "before\r\n" + row.expected);
  }
}

using RecordChannelTest = test::PictureFolder;

TEST_F(RecordChannelTest, RecordsOnAChannelCountTheirLines) {
  OpenChannel(1, "WORK.DAT", ChannelMode::Append);
  WriteRecord(1, PointRecord{1, 2, 3});
  WriteRecord(1, LineRecord{1, 2, 3, 4, 5});
  // Counting starts at 1; the point adds 4 lines and the line record 8, giving 13.
  EXPECT_EQ(ChannelLine(1), 1 + 4 + 8);
  // Closing first keeps the check independent of when the channel writes to disk.
  CloseChannel(1);
  EXPECT_EQ(test::ReadFileBytes("WORK.DAT"),
            "set\r\n 1 \r\n 2 \r\n 3 \r\nL\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n 5 \r\nn\r\nn\r\n");
}

}  // namespace
}  // namespace pxm
