/*
 * Replays small picture files onto the emulated screen and compares the resulting pixels, text
 * cells, errors and record variables with what is expected. The fixture writes a header and
 * records to a file, sets the screen mode, reads the header through channel 1 and hands the rest
 * to the renderer. Screen, channel and record variables are shared state, so a replay has to set
 * the mode and reopen the channel before it reads. The last test runs a long generated picture
 * against direct calls of the drawing functions.
 */
#include "picture/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "picture/channels.h"
#include "picture/fields.h"
#include "picture/header.h"
#include "picture/record_writer.h"
#include "services/drawing.h"
#include "services/fonts.h"
#include "services/screen.h"
#include "tests/support/errors.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"

namespace pxm {
namespace {

using test::ErrorOf;
using test::WriteFileBytes;

// Built with the program's own header writer, so the header reader gets the layout the editor
// produces. The mode is stored as text without padding.
std::string Header(int mode) {
  NewPictureHeader header;
  header.createdName = "TEST.PXM";
  header.creationDate = "03-15-1995";
  header.creationTime = "14:05:09";
  header.title = "Titel";
  header.description = "Beschreibung";
  header.screenMode = std::to_string(mode);
  std::string bytes;
  AppendHeader(bytes, header);
  return bytes;
}

// Records are written one field per line; "|" separates the lines.
std::string Lines(std::string_view fields) {
  std::string bytes;
  for (char c : fields) {
    if (c == '|') {
      bytes += "\r\n";
    } else {
      bytes += c;
    }
  }
  // The last field gets its line end here, so "a|b" becomes two complete lines and a trailing "|"
  // yields an empty last line. Two bars in a row give an empty line in between.
  return bytes + "\r\n";
}

class RendererTest : public test::PictureFolder {
 protected:
  // Replays a picture on a freshly cleared screen of its mode; the channel stays
  // open so a test can see where the replay stopped.
  void Replay(const std::string& records, int mode = 12) {
    WriteFileBytes("TEST.PXM", Header(mode) + records);
    SetScreenMode(mode);
    // An earlier replay in the same test leaves channel 1 open, and it has to be free before it is
    // opened again.
    CloseChannel(1);
    OpenChannel(1, "TEST.PXM", ChannelMode::Input);
    // Reading the header moves the channel to the first record; without this step its lines would
    // be taken as record keywords.
    ReadPictureHeader(1);
    RenderRecords(1, record);
  }
  int ReplayError(const std::string& records, int mode = 12) {
    // A failing replay leaves its pixels and the open channel behind, so a test can still look at
    // both afterwards.
    return ErrorOf([&] { Replay(records, mode); });
  }

  // A corner of the screen as text, one row per line: "." for colour 0, hex
  // digits for 1 to 15, "*" above.
  static std::string Region(int x0, int y0, int width, int height) {
    std::string text;
    const int screenWidth = CurrentGeometry().width;
    for (int y = y0; y < y0 + height; ++y) {
      for (int x = x0; x < x0 + width; ++x) {
        // Pixels lie row by row, one byte each, so the index is y times the screen width plus x.
        // The width depends on the mode and is therefore asked for each time.
        int colour = ScreenPixels()[static_cast<std::size_t>(y * screenWidth + x)];
        text += colour == 0 ? '.' : colour < 16 ? "0123456789ABCDEF"[colour] : '*';
      }
      text += '\n';
    }
    return text;
  }
  static int Pixel(int x, int y) { return ScreenPixels()[static_cast<std::size_t>(y * CurrentGeometry().width + x)]; }
  static int LitPixels() {
    int count = 0;
    // Each comparison adds 0 or 1. Pixels drawn in colour 0 do not count, as they look the same as
    // a cleared screen.
    for (std::uint8_t colour : ScreenPixels()) count += colour != 0;
    return count;
  }

  // One set of variables serves all replays within a test, so values from an earlier replay are
  // still there in the next; GoogleTest builds a new fixture for each test.
  RecordVariables record;
};

TEST_F(RendererTest, DrawsEachRecordKindByItsPixels) {
  struct Row {
    const char* name;
    const char* records;
    const char* region;  // pixels (0,0) to (6,4)
  };
  // Half to even means that colour 2.5 becomes 2 and 3.5 becomes 4, and that the point at 2.5, 1.5
  // lands on (2,2). In the fill row the box of colour 3 is also the border that stops the fill, so
  // the whole region ends up as 3.
  const Row rows[] = {
      {"point", "set| 3 | 2 | 12 ", ".......\n.......\n...C...\n.......\n.......\n"},
      {"line", "L| 5 | 4 | 1 | 0 | 9 |n|n", ".9.....\n..9....\n...9...\n....9..\n.....9.\n"},
      {"line whatever the fill flag", "L| 1 | 1 | 5 | 1 | 9 |n|x", ".......\n.99999.\n.......\n.......\n.......\n"},
      {"outlined box, corners in any order", "L| 5 | 3 | 1 | 1 | 5 |j|n",
       ".......\n.55555.\n.5...5.\n.55555.\n.......\n"},
      {"filled box", "L| 1 | 1 | 5 | 3 | 2 |j|j", ".......\n.22222.\n.22222.\n.22222.\n.......\n"},
      {"fill inside a box of its colour", "l| 0 | 0 | 6 | 4 | 3 |j|n|p| 2 | 2 | 3 ",
       "3333333\n3333333\n3333333\n3333333\n3333333\n"},
      {"fill on its own colour changes nothing", "set| 2 | 2 | 7 |P| 2 | 2 | 7 ",
       ".......\n.......\n..7....\n.......\n.......\n"},
      {"circle of radius 0 is a pixel", "e| 3 | 2 | 0 | 14 ", ".......\n.......\n...E...\n.......\n.......\n"},
      {"colour rounded half to even", "set| 1 | 1 | 2.5 |set| 2 | 1 | 3.5 ",
       ".......\n.24....\n.......\n.......\n.......\n"},
      {"coordinates rounded half to even", "set| 2.5 | 1.5 | 1 ", ".......\n.......\n..1....\n.......\n.......\n"},
      {"clipped off the screen", "set| -1 | 2 | 1 |L| -5 | 0 | -1 | 4 | 1 |j|j",
       ".......\n.......\n.......\n.......\n.......\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Replay(Lines(row.records));
    EXPECT_EQ(Region(0, 0, 7, 5), row.region);
  }
}

TEST_F(RendererTest, CirclesGoThroughDrawCircle) {
  for (int mode : {12, 13}) {
    SCOPED_TRACE(mode);
    Replay(Lines("E| 40 | 30 | 12 | 9 "), mode);
    // The pixels are copied because the next mode change clears the screen they come from.
    std::vector<std::uint8_t> replayed(ScreenPixels().begin(), ScreenPixels().end());
    SetScreenMode(mode);
    DrawCircle(40, 30, 12, 9);
    EXPECT_TRUE(std::equal(replayed.begin(), replayed.end(), ScreenPixels().begin()));
    // Centre 40 plus radius 12 gives the rightmost pixel at x = 52. The centre itself stays 0, so
    // the circle is an outline.
    EXPECT_EQ(Pixel(52, 30), 9);
    EXPECT_EQ(Pixel(40, 30), 0);
  }
}

TEST_F(RendererTest, Mode13KeepsColoursAbove15) {
  Replay(Lines("set| 319 | 199 | 200 |set| 0 | 0 | 300 "), 13);
  EXPECT_EQ(Pixel(319, 199), 200);
  // Only the low byte of the colour is kept: 300 - 256 = 44.
  EXPECT_EQ(Pixel(0, 0), 300 & 0xFF);
}

TEST_F(RendererTest, FlagsAreComparedExactly) {
  struct Row {
    const char* box;
    const char* fill;
    // The diagonal has 3 pixels, the outline of the 3 by 3 square 8 and the filled square 9. With
    // "n" as box flag the fill flag is ignored; with "j" it must be exactly "n" or "j", otherwise
    // nothing is drawn.
    int lit;  // pixels of the record's box or line from (1,1) to (3,3)
  };
  const Row rows[] = {
      {"n", "n", 3}, {"n", "j", 3}, {"n", "J", 3}, {"j", "n", 8}, {"j", "j", 9}, {"J", "n", 0},
      {"J", "j", 0}, {"N", "n", 0}, {"j", "N", 0}, {"j", "x", 0}, {"", "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.box) + "/" + row.fill);
    // The point after the line shows that the replay goes on.
    Replay(Lines("L| 1 | 1 | 3 | 3 | 6 |" + std::string(row.box) + "|" + row.fill + "|set| 9 | 9 | 1 "));
    // The extra pixel is the point at (9,9).
    EXPECT_EQ(LitPixels(), row.lit + 1);
    EXPECT_EQ(Pixel(9, 9), 1);
  }
}

TEST_F(RendererTest, KeywordsAreLowerCasedAndOthersSkipped) {
  // Spaces around a keyword are dropped and an empty line is skipped. The escape \x8e ends before
  // "S" because that is no hex digit; a digit or a letter from A to F there would be read as part
  // of it.
  Replay(Lines(" SET | 1 | 0 | 1 |Set| 2 | 0 | 2 |sEt| 3 | 0 | 3 ||xyz| 4 | 0 | 4 |\x8eSET|set| 5 | 0 | 5 "));
  // "xyz" and its lines " 4 ", " 0 ", " 4 " are each taken as keywords and
  // skipped; "\x8eSET" (Ä SET) is no "set" (only A to Z are lowered).
  EXPECT_EQ(Region(0, 0, 7, 1), ".123.5.\n");
  // The variable holds the trimmed, lower-cased keyword and keeps it when the file runs out.
  EXPECT_EQ(record.recordKeyword, "set");
}

TEST_F(RendererTest, EndStopsTheReplay) {
  Replay(Lines("set| 1 | 0 | 1 |END|set| 2 | 0 | 2 "));
  EXPECT_EQ(Region(0, 0, 4, 1), ".1..\n");
  EXPECT_EQ(ReadTextField(1), "set");  // nothing after "end" was read
  Replay(Lines("end|set| 2 | 0 | 2 "));
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(RendererTest, EmptyPictureLeavesTheScreen) {
  WriteFileBytes("EMPTY.PXM", Header(12));
  SetScreenMode(12);
  // Drawn between the mode change and the replay, which is why this test goes through the steps
  // itself instead of calling Replay, where the screen is cleared first.
  PlotPoint(5, 5, 3);
  OpenChannel(1, "EMPTY.PXM", ChannelMode::Input);
  ReadPictureHeader(1);
  RenderRecords(1, record);
  EXPECT_EQ(LitPixels(), 1);
  EXPECT_EQ(Pixel(5, 5), 3);
}

TEST_F(RendererTest, BadRecordsRaiseTheirErrors) {
  struct Row {
    const char* name;
    std::string records;
    int code;
  };
  // A file may end between two records, but ending inside one is an error. A radius of -1 is an
  // illegal call while 40000 is an overflow, and 1E+39 is beyond the float maximum of about
  // 3.4E+38, so it fails as a number.
  const Row rows[] = {
      {"record cut short", Lines("set| 1 | 0 | 1 |set| 1 | 2 "), kInputPastEndOfFile},
      {"line cut short before its flags", Lines("set| 1 | 0 | 1 |L| 1 | 1 | 3 | 3 | 6 |n"), kInputPastEndOfFile},
      {"negative radius", Lines("set| 1 | 0 | 1 |e| 5 | 5 | -1 | 3 "), kIllegalFunctionCall},
      {"radius too large", Lines("set| 1 | 0 | 1 |e| 5 | 5 | 40000 | 3 "), kOverflow},
      {"coordinate out of range", Lines("set| 1 | 0 | 1 |set| 40000 | 5 | 3 "), kOverflow},
      {"colour out of range", Lines("set| 1 | 0 | 1 |set| 5 | 5 | 1E+06 "), kOverflow},
      {"number too large for a float", Lines("set| 1 | 0 | 1 |set| 1E+39 | 5 | 3 "), kOverflow},
      {"text row 0", Lines("set| 1 | 0 | 1 |t| 0 | 5 | 14 |Hallo"), kIllegalFunctionCall},
      {"text column past the edge", Lines("set| 1 | 0 | 1 |t| 2 | 81 | 14 |Hallo"), kIllegalFunctionCall},
      {"text colour the mode cannot take", Lines("set| 1 | 0 | 1 |t| 2 | 5 | 16 |Hallo"), kIllegalFunctionCall},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReplayError(row.records), row.code);
    // What came before the failing record is on the screen.
    EXPECT_EQ(Pixel(1, 0), 1);
  }
}

TEST_F(RendererTest, TextRecordPrintsAtRowAndColumn) {
  Replay(Lines("t| 2 | 5 | 14 |Hallo, \"Welt\""));
  std::string printed;
  // The text has 13 characters, quotes included, and so fills columns 5 to 17.
  for (int column = 5; column < 18; ++column) printed += static_cast<char>(TextCellCharacter(2, column));
  EXPECT_EQ(printed, "Hallo, \"Welt\"");
  EXPECT_EQ(TextCellCharacter(2, 4), ' ');
  // Printing ends with a line end, which puts the cursor at the start of the next row.
  EXPECT_EQ(TextCursorRow(), 3);
  EXPECT_EQ(TextCursorColumn(), 1);
  EXPECT_EQ(ForegroundColour(), 14);
  EXPECT_EQ(record.recordText, "Hallo, \"Welt\"");
  // The glyphs are drawn in the record's colour inside their cells (8x16 in mode
  // 12): the cell of row 2, column 5 holds the font's "H" bit for bit.
  std::string cell, glyph;
  // Rows and columns count from 1: row 2 starts at y = (2 - 1) * 16 = 16 and column 5 at x = (5 -
  // 1) * 8 = 32.
  for (int y = 16; y < 32; ++y) {
    for (int x = 32; x < 40; ++x) {
      // A pixel of any third colour becomes "?", which the glyph text cannot contain, so it makes
      // the comparison fail.
      cell += Pixel(x, y) == 14 ? '#' : Pixel(x, y) == 0 ? '.' : '?';
      // The highest bit of a font byte is the leftmost pixel, hence the mask 0x80 moved right by
      // the offset within the cell.
      glyph += (kFont8x16[static_cast<unsigned char>('H')][y - 16] & (0x80 >> (x - 32))) ? '#' : '.';
    }
    cell += '\n';
    glyph += '\n';
  }
  EXPECT_EQ(cell, glyph);
  // Two blank cells would also be equal, so the glyph must have at least one set pixel.
  EXPECT_NE(glyph.find('#'), std::string::npos);
}

TEST_F(RendererTest, RecordVariablesKeepOlderValues) {
  record.recordX2 = 99;
  record.recordBox = "q";
  record.recordText = "alt";
  // Neither kind has a second corner, flags or text, so those three preset values must survive.
  // The coordinates and colour of the point are overwritten by the circle.
  Replay(Lines("set| 1 | 2 | 3 |E| 10 | 20 | 5 | 7 "));
  EXPECT_EQ(record.recordKeyword, "e");
  EXPECT_EQ(record.recordX, 10);
  EXPECT_EQ(record.recordY, 20);
  EXPECT_EQ(record.recordRadius, 5);
  EXPECT_EQ(record.recordColour, 7);
  EXPECT_EQ(record.recordX2, 99);
  EXPECT_EQ(record.recordBox, "q");
  EXPECT_EQ(record.recordText, "alt");
}

// 300 records of every kind, replayed, against the same figures drawn by calling
// the drawing steps directly with the numbers the records were made from.
TEST_F(RendererTest, ReplayDrawsWhatTheDrawingStepsDrawCalledDirectly) {
  std::string records;
  std::vector<std::function<void()>> steps;
  // The fixed start value gives the same picture on each run, so a differing pixel can be
  // reproduced.
  std::uint32_t state = 7;
  auto next = [&state](int range) {
    state = state * 1664525u + 1013904223u;
    // The low 8 bits are dropped because they repeat after short periods in a generator that wraps
    // at 32 bits. The division is done unsigned to keep the result from 0 to range - 1.
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
  };
  auto text = [](int number) { return std::to_string(number); };
  for (int i = 0; i < 300; ++i) {
    // The three draws happen in this order, as separate declarators are evaluated one after the
    // other. An added or removed draw changes all figures that follow.
    const int x = next(640), y = next(480), colour = next(16);
    switch (i % 5) {
      case 0:
        records += Lines("set|" + text(x) + "|" + text(y) + "|" + text(colour));
        // Captured by value, since the step runs after the loop and its variables are gone.
        steps.push_back([=] { PlotPoint(static_cast<float>(x), static_cast<float>(y), colour); });
        break;
      case 1: {
        const int x2 = next(640), y2 = next(480);
        const bool filled = next(2) == 0;
        records += Lines("L|" + text(x) + "|" + text(y) + "|" + text(x2) + "|" + text(y2) + "|" + text(colour) + "|j|" +
                         (filled ? "j" : "n"));
        steps.push_back([=] {
          DrawLine(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x2), static_cast<float>(y2), colour,
                   filled ? LineShape::FilledBox : LineShape::Box);
        });
        break;
      }
      case 2: {
        const int radius = next(100);
        records += Lines("e|" + text(x) + "|" + text(y) + "|" + text(radius) + "|" + text(colour));
        steps.push_back(
            [=] { DrawCircle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(radius), colour); });
        break;
      }
      case 3:
        records += Lines("p|" + text(x) + "|" + text(y) + "|" + text(colour));
        // What a fill covers depends on the pixels already there, so the steps must run in the
        // order of the records.
        steps.push_back([=] { FloodFill(static_cast<float>(x), static_cast<float>(y), colour); });
        break;
      case 4: {
        // Rows stay within 1 to 29 of the mode's 480 / 16 = 30, leaving room for the line end. As
        // i leaves remainder 4 when divided by 5, the column is 29 or 64, and the four letters fit
        // on the row.
        const int row = 1 + i % 29, column = 1 + i * 7 % 70, textColour = next(15);
        records += Lines("t|" + text(row) + "|" + text(column) + "|" + text(textColour) + "|Text");
        steps.push_back([=] {
          LocateText(row, column);
          SetColour(textColour);
          PrintText("Text", LineEnd::With);
        });
        break;
      }
    }
  }
  SetScreenMode(12);
  for (const auto& step : steps) step();
  // A copy is needed here, because the replay clears and redraws the same screen.
  std::vector<std::uint8_t> direct(ScreenPixels().begin(), ScreenPixels().end());
  Replay(records);
  std::vector<std::uint8_t> replayed(ScreenPixels().begin(), ScreenPixels().end());
  // The offset of the first difference equals the size when there is none. On failure it locates
  // the pixel: x is the offset modulo 640, y the offset divided by 640.
  EXPECT_EQ(std::mismatch(direct.begin(), direct.end(), replayed.begin()).first - direct.begin(),
            static_cast<std::ptrdiff_t>(direct.size()))
      << "the first differing pixel";
  // Guards against two blank screens passing as equal.
  EXPECT_GT(LitPixels(), 1000);
  // A replay depends on nothing but the file.
  Replay(records);
  // The second run starts with the record variables as the first one left them, and still has to
  // give the same pixels.
  EXPECT_TRUE(std::equal(replayed.begin(), replayed.end(), ScreenPixels().begin()));
}

}  // namespace
}  // namespace pxm
