/*
 * Exercises the screen module through its public calls: a test picks a mode, prints, draws or
 * moves the cursor, then reads the result back as cell characters, cursor position and raw pixels.
 * Expected cells are built from the font tables, so text is checked in both forms the screen
 * keeps, characters and pixels. Refused calls are run through ErrorOf, which yields 0 for an
 * accepted call, and are followed in several tests by a look at the state they must not have
 * touched. Further tests check the glyph tables themselves and a packed copy of the screen that
 * has to survive a mode switch.
 */
#include "services/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "services/codepage.h"
#include "services/drawing.h"
#include "services/errors.h"
#include "services/fonts.h"
#include "tests/support/errors.h"

namespace pxm {
namespace {

using test::ErrorOf;

// The screen is one global; every test starts from a known mode with the soft
// keys hidden and unlabelled.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(0); }
  // Resetting here as well means a test that stops early at a failed ASSERT leaves no soft keys,
  // labels or graphics mode to whatever runs next.
  void TearDown() override { Reset(0); }
  // Soft keys and their labels outlive a mode switch, so SetScreenMode alone would not give a
  // clean start; they are hidden and emptied first. The switch comes last because it clears the
  // pixels and cells, restores the default colours and homes the cursor.
  static void Reset(int mode) {
    ShowSoftKeys(false);
    for (int key = 1; key <= 10; ++key) SetSoftKeyLabel(key, "");
    SetScreenMode(mode);
  }

  // Reads the stored characters, not the pixels. Columns count from 1 but the string from 0, so
  // column 38 is found at index 37. The length is the mode's column count, 80 or 40.
  static std::string RowText(int row) {
    std::string text;
    for (int column = 1; column <= CurrentGeometry().textColumns; ++column) {
      text += static_cast<char>(TextCellCharacter(row, column));
    }
    return text;
  }

  // The colour of every pixel of a text cell, row by row.
  static std::string CellPixels(int row, int column) {
    const ModeGeometry& g = CurrentGeometry();
    std::string pixels;
    for (int y = 0; y < g.cellHeight; ++y) {
      for (int x = 0; x < g.cellWidth; ++x) {
        // Rows and columns count from 1, pixels from 0. In mode 12, row 3, column 10 starts at (2
        // * 16) * 640 + 9 * 8 = 20552, and each further pixel line of the cell lies 640 later.
        pixels += static_cast<char>(
            ScreenPixels()[((row - 1) * g.cellHeight + y) * g.width + (column - 1) * g.cellWidth + x]);
      }
    }
    return pixels;
  }

  // What a cell must look like holding a character in the given colours.
  static std::string ExpectedCell(std::uint8_t character, int foreground, int background) {
    const ModeGeometry& g = CurrentGeometry();
    // The cell height alone picks the font: 16 lines in modes 0 and 12, 8 lines in mode 13. The
    // result has the same order as CellPixels, so the two strings compare directly.
    const std::uint8_t* glyph = g.cellHeight == 16 ? kFont8x16[character] : kFont8x8[character];
    std::string pixels;
    for (int y = 0; y < g.cellHeight; ++y) {
      // Bit 7 of a glyph byte is the leftmost pixel. A byte of 0x18 therefore puts the foreground
      // at x = 3 and 4 and the background at the other six.
      for (int x = 0; x < 8; ++x) pixels += static_cast<char>((glyph[y] >> (7 - x)) & 1 ? foreground : background);
    }
    return pixels;
  }
};

TEST_F(ScreenTest, ModesHaveTheirGeometryAndOthersAreRefused) {
  struct Row {
    // The sizes depend on each other: columns times 8 is the width and rows times cell height is
    // the height, as in 80 * 8 = 640 and 30 * 16 = 480 for mode 12.
    int mode, width, height, columns, rows, cellHeight, colours;
  } rows[] = {{0, 640, 400, 80, 25, 16, 16}, {12, 640, 480, 80, 30, 16, 16}, {13, 320, 200, 40, 25, 8, 256}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    SetScreenMode(row.mode);
    const ModeGeometry& g = CurrentGeometry();
    EXPECT_EQ(CurrentScreenMode(), row.mode);
    EXPECT_EQ(g.width, row.width);
    EXPECT_EQ(g.height, row.height);
    EXPECT_EQ(g.textColumns, row.columns);
    EXPECT_EQ(g.textRows, row.rows);
    EXPECT_EQ(g.cellWidth, 8);
    EXPECT_EQ(g.cellHeight, row.cellHeight);
    EXPECT_EQ(g.colourCount, row.colours);
    EXPECT_EQ(ScreenPixels().size(), static_cast<std::size_t>(row.width * row.height));
  }
  for (int mode : {-1, 1, 2, 7, 9, 11, 14, 256}) {
    SCOPED_TRACE(mode);
    // Going back to mode 12 in every round gives each refused number a known state to leave
    // untouched, whatever the round before did.
    SetScreenMode(12);
    EXPECT_EQ(ErrorOf([&] { SetScreenMode(mode); }), kIllegalFunctionCall);
    EXPECT_EQ(CurrentScreenMode(), 12) << "a refused mode must leave the screen alone";
  }
}

TEST_F(ScreenTest, ModeSwitchClearsAndSetsDefaultColours) {
  SetScreenMode(13);
  SetColour(200);
  PrintText("abc");
  std::uint64_t before = ScreenVersion();
  // Choosing the mode that is already set must still clear the screen and reset colours and
  // cursor; it may not be skipped as a change to nothing new.
  SetScreenMode(13);
  EXPECT_GT(ScreenVersion(), before);
  EXPECT_EQ(ForegroundColour(), 15);
  EXPECT_EQ(BackgroundColour(), 0);
  EXPECT_EQ(TextCellCharacter(1, 1), ' ');
  EXPECT_EQ(TextCursorRow(), 1);
  EXPECT_EQ(TextCursorColumn(), 1);
  // ASSERT rather than EXPECT, so a wrong screen is reported once and not for each of its 64000
  // pixels.
  for (std::uint8_t pixel : ScreenPixels()) ASSERT_EQ(pixel, 0);
  SetScreenMode(0);
  EXPECT_EQ(ForegroundColour(), 7);
}

TEST_F(ScreenTest, TextSizeOnlyEightyByTwentyFiveInTextMode) {
  EXPECT_EQ(ErrorOf([] { SetTextSize(80, 25); }), 0);
  EXPECT_EQ(ErrorOf([] { SetTextSize(40, 25); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { SetTextSize(80, 50); }), kIllegalFunctionCall);
  // The same 80 by 25 that text mode accepts is refused here, because a graphics mode takes no
  // text size, not even one with the right number of columns.
  SetScreenMode(12);
  EXPECT_EQ(ErrorOf([] { SetTextSize(80, 25); }), kIllegalFunctionCall);
}

TEST_F(ScreenTest, PalettesHoldTheVgaColours) {
  SetScreenMode(12);
  EXPECT_EQ(ScreenPalette()[15], (Rgb{255, 255, 255}));
  EXPECT_EQ(ScreenPalette()[6], (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(ScreenPalette()[9], (Rgb{0x55, 0x55, 0xFF}));
  SetScreenMode(0);
  EXPECT_EQ(ScreenPalette()[1], (Rgb{0x00, 0x00, 0xAA}));
  SetScreenMode(13);
  // Expected values worked out from the DAC's 6-bit values: v * 255 / 63, rounded.
  struct Row {
    // Entry 247 shows the rounding: the 6-bit values 11, 12 and 16 give 44.5, 48.6 and 64.8, hence
    // 45, 49 and 65. Cutting off the fraction would give 44, 48 and 64 and fail.
    int index;
    Rgb colour;
  } rows[] = {{0, {0, 0, 0}},        {4, {0xAA, 0, 0}},   {15, {255, 255, 255}}, {16, {0, 0, 0}},
              {17, {20, 20, 20}},    {23, {97, 97, 97}},  {31, {255, 255, 255}}, {32, {0, 0, 255}},
              {34, {125, 0, 255}},   {36, {255, 0, 255}}, {40, {255, 0, 0}},     {44, {255, 255, 0}},
              {48, {0, 255, 0}},     {52, {0, 255, 255}}, {55, {0, 65, 255}},    {56, {125, 125, 255}},
              {80, {182, 182, 255}}, {104, {0, 0, 113}},  {176, {0, 0, 65}},     {247, {45, 49, 65}},
              {248, {0, 0, 0}},      {255, {0, 0, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(ScreenPalette()[row.index], row.colour);
  }
}

TEST_F(ScreenTest, ColourRangesDependOnTheMode) {
  struct Row {
    // Text mode takes foregrounds 0 to 31, the upper half being the blinking ones, and backgrounds
    // 0 to 15. Graphics foregrounds end at the mode's last colour, 15 in mode 12 and 255 in mode
    // 13.
    int mode, foreground, background, code;
  } rows[] = {{0, 0, 0, 0},   {0, 31, 15, 0}, {0, 32, 0, 5},  {0, -1, 0, 5},   {0, 7, 16, 5},   {0, 7, -1, 5},
              {12, 15, 0, 0}, {12, 16, 0, 5}, {12, -1, 0, 5}, {13, 255, 0, 0}, {13, 256, 0, 5}, {13, -1, 0, 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.mode) + ": " + std::to_string(row.foreground) + " on " +
                 std::to_string(row.background));
    // The mode switch also puts the default colours back, so the check after a refusal can compare
    // with 7 in mode 0 and 15 elsewhere, regardless of the colours an earlier row set.
    SetScreenMode(row.mode);
    int code = ErrorOf([&] { SetColour(row.foreground, row.background); });
    EXPECT_EQ(code, row.code);
    if (code == 0) {
      EXPECT_EQ(ForegroundColour(), row.foreground);
      EXPECT_EQ(BackgroundColour(), row.background);
    } else {
      EXPECT_EQ(ForegroundColour(), row.mode == 0 ? 7 : 15) << "a refused colour must change nothing";
    }
  }
}

TEST_F(ScreenTest, PrintTextDrawsGlyphsInTheTextColours) {
  SetScreenMode(12);
  SetColour(4, 1);
  LocateText(3, 10);
  // The _cp suffix turns the literal into code page bytes, one for each character. The umlaut
  // becomes the single byte 0x84 and fills one cell, which is why the cursor ends in column 11.
  PrintText("ä"_cp, LineEnd::Without);
  EXPECT_EQ(TextCellCharacter(3, 10), 0x84);
  EXPECT_EQ(CellPixels(3, 10), ExpectedCell(0x84, 4, 1));
  EXPECT_EQ(TextCursorRow(), 3);
  EXPECT_EQ(TextCursorColumn(), 11);
  // Mode 0 shows the blinking colours 16-31 steadily.
  SetScreenMode(0);
  SetColour(30, 2);
  PrintText("x");
  // Foreground 30 is drawn as 30 - 16 = 14, so the pixels hold an ordinary colour below 16.
  EXPECT_EQ(CellPixels(1, 1), ExpectedCell('x', 14, 2));
  EXPECT_EQ(TextCursorRow(), 2);
  EXPECT_EQ(TextCursorColumn(), 1);
}

TEST_F(ScreenTest, PrintingBlanksOverwritesEveryPixelOfItsCells) {
  SetScreenMode(13);
  // Filling the screen with 9 first makes an untouched pixel visible. The two blanks must turn
  // their 8 * 8 = 64 pixels each to background 0, while the third cell keeps its 9s.
  for (std::uint8_t& pixel : ScreenPixels()) pixel = 9;
  LocateText(23, 1);
  PrintText("  ", LineEnd::Without);
  EXPECT_EQ(CellPixels(23, 1), std::string(64, '\0'));
  EXPECT_EQ(CellPixels(23, 2), std::string(64, '\0'));
  EXPECT_EQ(CellPixels(23, 3), std::string(64, '\x09'));
}

TEST_F(ScreenTest, TextWrapsAtTheRightEdge) {
  SetScreenMode(13);
  // Three characters fit in columns 38 to 40; the other two go on at the start of row 2 and leave
  // the cursor in column 3.
  LocateText(1, 38);
  PrintText("ABCDE", LineEnd::Without);
  EXPECT_EQ(RowText(1).substr(37), "ABC");
  EXPECT_EQ(RowText(2).substr(0, 3), "DE ");
  EXPECT_EQ(TextCursorRow(), 2);
  EXPECT_EQ(TextCursorColumn(), 3);
  // A row filled to its last column and then ended moves down only once.
  LocateText(5, 1);
  PrintText(std::string(40, 'x'));
  // Filling column 40 must not move the cursor down by itself: the wrap waits for another
  // character. If it happened at once, the line end would add a second step and the cursor would
  // stand in row 7.
  EXPECT_EQ(TextCursorRow(), 6);
  EXPECT_EQ(TextCursorColumn(), 1);
  EXPECT_EQ(RowText(6), std::string(40, ' '));
}

TEST_F(ScreenTest, PrintingPastTheBottomOfTheTextScreenScrollsPixelsAndCells) {
  SetColour(4);
  // The X stands in row 2 so that one scroll brings it to row 1, where it can still be checked.
  // Its colour differs from the Y's, which shows that scrolled pixels keep the colour they were
  // drawn in.
  LocateText(2, 1);
  PrintText("X", LineEnd::Without);
  SetColour(14);
  LocateText(25, 5);
  PrintText("Y");  // the line end scrolls
  EXPECT_EQ(TextCursorRow(), 25);
  EXPECT_EQ(TextCursorColumn(), 1);
  EXPECT_EQ(TextCellCharacter(1, 1), 'X');
  EXPECT_EQ(TextCellCharacter(2, 1), ' ');
  EXPECT_EQ(TextCellCharacter(24, 5), 'Y');
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_EQ(CellPixels(1, 1), ExpectedCell('X', 4, 0));
  EXPECT_EQ(CellPixels(2, 1), std::string(128, '\0'));
  EXPECT_EQ(CellPixels(24, 5), ExpectedCell('Y', 14, 0));
  EXPECT_EQ(CellPixels(25, 5), std::string(128, '\0'));
  // Pixels move with their rows too.
  ScreenPixels()[24 * 16 * 640 + 100] = 7;  // first pixel line of row 25
  LocateText(25, 1);
  // An empty text still ends its line, and on row 25 that alone scrolls. The marked pixel moves up
  // by one text row, 16 * 640 = 10240 places, from 245860 to 235620.
  PrintText("");
  EXPECT_EQ(ScreenPixels()[23 * 16 * 640 + 100], 7);
  EXPECT_EQ(ScreenPixels()[24 * 16 * 640 + 100], 0);
}

// A graphics screen holds a picture: a line end or a wrap on its last text row
// moves no pixel and no cell, and text past it is not drawn until the cursor is
// placed again.
TEST_F(ScreenTest, PrintingPastTheBottomOfAGraphicsScreenMovesAndDrawsNothing) {
  struct Row {
    int mode;
    bool softKeys;
    // The lowest row that text may use: the mode's last row, or the one above it while the soft
    // keys take up the bottom line.
    int lastRow;
  } rows[] = {{12, false, 30}, {12, true, 29}, {13, false, 25}, {13, true, 24}};
  for (const Row& row : rows) {
    SCOPED_TRACE("mode " + std::to_string(row.mode) + (row.softKeys ? " with soft keys" : ""));
    // Reset hides the soft keys of the previous row. Labels and soft keys are then set before the
    // pixels are filled, because showing them draws on the screen and would break the pattern.
    Reset(row.mode);
    SetSoftKeyLabel(1, "EINS");
    ShowSoftKeys(row.softKeys);
    const ModeGeometry& g = CurrentGeometry();
    // Every pixel differs from its neighbours, so any move shows.
    for (std::size_t i = 0; i < ScreenPixels().size(); ++i) ScreenPixels()[i] = static_cast<std::uint8_t>(i % 13 + 1);
    SetColour(14);
    LocateText(row.lastRow, 3);
    PrintText("Am Rand");
    EXPECT_EQ(RowText(row.lastRow).substr(2, 7), "Am Rand");
    EXPECT_EQ(CellPixels(row.lastRow, 3), ExpectedCell('A', 14, 0));
    EXPECT_TRUE(TextCursorPastBottom());
    // A wrap past the last cell draws nothing more either.
    LocateText(row.lastRow, g.textColumns);
    EXPECT_FALSE(TextCursorPastBottom());
    const std::vector<std::uint8_t> before(ScreenPixels().begin(), ScreenPixels().end());
    // The "a" fills the last cell and the "b" would need a row that does not exist, so it is
    // dropped. The "cd" of the next call is dropped too, since the state lasts from one print to
    // the next.
    PrintText("ab", LineEnd::Without);
    PrintText("cd");
    EXPECT_EQ(TextCellCharacter(row.lastRow, g.textColumns), 'a');
    EXPECT_EQ(TextCellCharacter(1, 1), ' ');
    EXPECT_TRUE(TextCursorPastBottom());
    EXPECT_EQ(TextCursorRow(), row.lastRow);
    // Apart from the cell of the "a", every pixel is where it was.
    std::vector<std::uint8_t> now(ScreenPixels().begin(), ScreenPixels().end());
    // First pixel of the bottom right cell. In mode 12 with last row 30 this is 29 * 16 * 640 +
    // 640 - 8 = 297592.
    const std::size_t cellStart = static_cast<std::size_t>(row.lastRow - 1) * g.cellHeight * g.width +
                                  static_cast<std::size_t>(g.width - g.cellWidth);
    // Puts the old pixels back into the one cell that was meant to change, so a single comparison
    // covers the whole rest of the screen.
    for (int y = 0; y < g.cellHeight; ++y) {
      const auto at = static_cast<std::ptrdiff_t>(cellStart + static_cast<std::size_t>(y) * g.width);
      std::copy_n(before.begin() + at, g.cellWidth, now.begin() + at);
    }
    // The fill pattern repeats every 13 pixels, and a scroll by one text row would show in it:
    // 10240 places in mode 12 are 9 more than a multiple of 13, and 2560 places in mode 13 are 12
    // more.
    EXPECT_TRUE(now == before);
    if (row.softKeys) {
      // This reads cells, not pixels, because the pattern was painted over the soft key line as
      // well.
      EXPECT_EQ(RowText(g.textRows).substr(0, 8), "1EINS   ");
    }
  }
}

TEST_F(ScreenTest, LocateTextRefusesPositionsOffTheTextScreen) {
  struct Row {
    int mode, row, column;
    bool softKeys;
    int code;
  } rows[] = {{0, 25, 80, false, 0}, {0, 26, 1, false, 5},  {0, 0, 1, false, 5},    {0, 1, 0, false, 5},
              {0, 1, 81, false, 5},  {0, 25, 1, true, 5},   {0, 24, 80, true, 0},   {12, 30, 1, false, 0},
              {12, 30, 1, true, 5},  {12, 29, 80, true, 0}, {13, 25, 40, false, 0}, {13, 1, 41, false, 5},
              {13, 25, 1, true, 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.mode) + ": " + std::to_string(row.row) + "," + std::to_string(row.column) +
                 (row.softKeys ? " with soft keys" : ""));
    SetScreenMode(row.mode);
    // Set for every row, since the soft keys stay as they were across the mode switch above.
    ShowSoftKeys(row.softKeys);
    int code = ErrorOf([&] { LocateText(row.row, row.column); });
    EXPECT_EQ(code, row.code);
    if (code == 0) {
      EXPECT_EQ(TextCursorRow(), row.row);
      EXPECT_EQ(TextCursorColumn(), row.column);
    }
  }
}

TEST_F(ScreenTest, SoftKeyLineShowsNumbersAndLabelsInReverseVideo) {
  SetSoftKeyLabel(1, " HELP");
  SetSoftKeyLabel(2, " SCR");
  SetSoftKeyLabel(3, "LONGLABEL");
  SetSoftKeyLabel(10, "ZEHN");
  ShowSoftKeys(true);
  EXPECT_TRUE(SoftKeysShown());
  // Each key has eight columns: its number, the label cut or padded, and a gap. A one-digit number
  // leaves six places, so LONGLABEL becomes LONGLA; key 10 needs two for its number and keeps
  // five.
  std::string expected = "1 HELP  2 SCR   3LONGLA 4       5       6       7       8       9       10ZEHN  ";
  EXPECT_EQ(RowText(25), expected);
  EXPECT_EQ(CellPixels(25, 1), ExpectedCell('1', 7, 0));
  EXPECT_EQ(CellPixels(25, 3), ExpectedCell('H', 0, 7));
  // Column 7 is blank but reversed, because the label's field is padded to its full width and the
  // reversed bar does not stop after the last letter.
  EXPECT_EQ(CellPixels(25, 7), ExpectedCell(' ', 0, 7));
  EXPECT_EQ(CellPixels(25, 8), ExpectedCell(' ', 0, 0)) << "the gap between keys is not reversed";
  // A new label shows at once; the line survives clearing and mode switches.
  SetSoftKeyLabel(2, " MENU");
  EXPECT_EQ(RowText(25).substr(8, 8), "2 MENU  ");
  ClearScreen();
  EXPECT_EQ(RowText(25), "1 HELP  2 MENU  3LONGLA 4       5       6       7       8       9       10ZEHN  ");
  SetScreenMode(13);
  // Forty columns have room for 40 / 8 = 5 keys, so keys 6 to 10 are left out. Their labels are
  // kept and would show again in a wider mode.
  EXPECT_EQ(RowText(25), "1 HELP  2 MENU  3LONGLA 4       5       ");
  // The label is drawn on colour 7 here too, although the default text colour of mode 13 is 15.
  EXPECT_EQ(CellPixels(25, 3), ExpectedCell('H', 0, 7));
  SetScreenMode(12);
  EXPECT_EQ(RowText(30).substr(0, 8), "1 HELP  ");
  // Hiding must blank both the cells and the pixels of the line, otherwise the old labels would
  // stay on a row that text can use again.
  ShowSoftKeys(false);
  EXPECT_EQ(RowText(30), std::string(80, ' '));
  EXPECT_EQ(CellPixels(30, 3), std::string(128, '\0'));
  EXPECT_EQ(ErrorOf([] { SetSoftKeyLabel(0, "x"); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([] { SetSoftKeyLabel(11, "x"); }), kIllegalFunctionCall);
}

TEST_F(ScreenTest, ScrollingLeavesTheSoftKeyLineInPlace) {
  SetSoftKeyLabel(1, "EINS");
  ShowSoftKeys(true);
  LocateText(1, 1);
  PrintText("top");
  // Row 24 is the last text row while the soft keys show. The line end after "bottom" scrolls rows
  // 1 to 24 only, which pushes "top" off the screen and moves "bottom" to row 23.
  LocateText(24, 1);
  PrintText("bottom");
  EXPECT_EQ(TextCursorRow(), 24);
  EXPECT_EQ(RowText(23).substr(0, 6), "bottom");
  EXPECT_EQ(RowText(24), std::string(80, ' '));
  EXPECT_EQ(RowText(1).substr(0, 3), "   ");
  EXPECT_EQ(RowText(25).substr(0, 8), "1EINS   ");
  EXPECT_EQ(CellPixels(25, 2), ExpectedCell('E', 0, 7));
  // Printing past the last cell before the soft keys scrolls instead of writing on them.
  LocateText(24, 80);
  PrintText("ab", LineEnd::Without);
  // The "a" was printed in row 24 and the wrap for the "b" scrolled it up to row 23.
  EXPECT_EQ(TextCellCharacter(23, 80), 'a');
  EXPECT_EQ(TextCellCharacter(24, 1), 'b');
  EXPECT_EQ(RowText(25).substr(0, 8), "1EINS   ");
}

TEST_F(ScreenTest, ClearScreenUsesTheBackgroundAndHomesTheCursor) {
  SetColour(7, 1);
  LocateText(10, 10);
  PrintText("text");
  std::uint64_t before = ScreenVersion();
  ClearScreen();
  EXPECT_GT(ScreenVersion(), before);
  EXPECT_EQ(TextCursorRow(), 1);
  EXPECT_EQ(TextCursorColumn(), 1);
  EXPECT_EQ(TextCellCharacter(10, 10), ' ');
  // Cleared pixels take the current background, 1, and not a fixed 0.
  for (std::uint8_t pixel : ScreenPixels()) ASSERT_EQ(pixel, 1);
}

// A presenter (the window) copies the pixels only when the frame's version is new;
// after every kind of change it must still show exactly what the screen holds.
TEST_F(ScreenTest, APresenterThatCopiesOnlyNewVersionsNeverShowsStalePixels) {
  struct Row {
    const char* change;
    // The steps build on one another and keep this order: the fill starts at the centre of the
    // circle drawn before it, and the soft keys are shown before a label changes and before they
    // are hidden.
    void (*apply)();
  } rows[] = {
      {"text", [] { PrintText("a", LineEnd::Without); }},
      {"text with a line end", [] { PrintText("zeile"); }},
      {"a point", [] { PlotPoint(5, 5, 14); }},
      {"a line", [] { DrawLine(0, 0, 100, 50, 9, LineShape::Line); }},
      {"a circle", [] { DrawCircle(200, 200, 30, 12); }},
      {"a fill", [] { FloodFill(200, 200, 4); }},
      {"the soft keys shown", [] { ShowSoftKeys(true); }},
      {"a soft key's label", [] { SetSoftKeyLabel(1, "Hilfe"); }},
      {"the soft keys hidden", [] { ShowSoftKeys(false); }},
      {"a cleared screen", [] { ClearScreen(); }},
  };
  for (int mode : {12, 13}) {
    Reset(mode);
    std::uint64_t shownVersion = ScreenVersion();
    std::vector<std::uint8_t> shown(ScreenPixels().begin(), ScreenPixels().end());
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.change) + " in mode " + std::to_string(mode));
      SetColour(mode == 12 ? 10 : 40, 0);
      row.apply();
      // The copy is renewed only when the version differs, just as the presenter does it. A change
      // that draws without raising the version leaves the copy old, and the comparison below fails
      // for that step.
      if (ScreenVersion() != shownVersion) {
        shownVersion = ScreenVersion();
        shown.assign(ScreenPixels().begin(), ScreenPixels().end());
      }
      ASSERT_TRUE(std::equal(shown.begin(), shown.end(), ScreenPixels().begin(), ScreenPixels().end()));
    }
  }
}

TEST(Font, EveryPrintableCodeHasItsOwnVisibleGlyph) {
  // Codes 0, 32 and 255 are left out because they are blank by design and so look alike; they have
  // their own check at the end.
  for (int code = 1; code < 255; ++code) {
    if (code == 32) continue;
    SCOPED_TRACE(code);
    auto visible = [](const std::uint8_t* rows, int height) {
      for (int y = 0; y < height; ++y) {
        if (rows[y] != 0) return true;
      }
      return false;
    };
    EXPECT_TRUE(visible(kFont8x16[code], 16));
    EXPECT_TRUE(visible(kFont8x8[code], 8));
    // A glyph lent to a look-alike (the arrow for the pointer, the single line
    // for the double) would make two codes indistinguishable.
    for (int other = code + 1; other < 255; ++other) {
      EXPECT_NE(std::memcmp(kFont8x16[code], kFont8x16[other], 16), 0) << "8x16 same as " << other;
      EXPECT_NE(std::memcmp(kFont8x8[code], kFont8x8[other], 8), 0) << "8x8 same as " << other;
    }
  }
  for (int code : {0, 32, 255}) {
    SCOPED_TRACE(code);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(kFont8x16[code][y], 0);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(kFont8x8[code][y], 0);
  }
}

TEST(Font, BoxLinesReachTheEdgesTheirArmsPointTo) {
  // Each arm shows at its cell edge as a single or a double line, where the
  // neighbouring cell's line continues; 0 is no arm.
  struct Row {
    std::string_view character;
    int up, down, left, right;
  } rows[] = {{"─"_cp, 0, 0, 1, 1}, {"═"_cp, 0, 0, 2, 2}, {"│"_cp, 1, 1, 0, 0}, {"║"_cp, 2, 2, 0, 0},
              {"┌"_cp, 0, 1, 0, 1}, {"╔"_cp, 0, 2, 0, 2}, {"╗"_cp, 0, 2, 2, 0}, {"╚"_cp, 2, 0, 0, 2},
              {"╝"_cp, 2, 0, 2, 0}, {"╒"_cp, 0, 1, 0, 2}, {"╓"_cp, 0, 2, 0, 1}, {"╛"_cp, 1, 0, 2, 0},
              {"╜"_cp, 2, 0, 1, 0}, {"╟"_cp, 2, 2, 0, 1}, {"╡"_cp, 1, 1, 2, 0}, {"╤"_cp, 0, 1, 2, 2},
              {"╨"_cp, 2, 0, 1, 1}, {"╬"_cp, 2, 2, 2, 2}, {"╪"_cp, 1, 1, 2, 2}, {"┼"_cp, 1, 1, 1, 1}};
  for (const Row& row : rows) {
    auto code = static_cast<std::uint8_t>(row.character[0]);
    for (int height : {16, 8}) {
      SCOPED_TRACE(std::to_string(code) + " in 8x" + std::to_string(height));
      const std::uint8_t* glyph = height == 16 ? kFont8x16[code] : kFont8x8[code];
      // The glyph row that carries a horizontal line, counted from 0: 7 in the tall font and 4 in
      // the small one.
      const int h = height == 16 ? 7 : 4;
      // A single vertical line is two pixels wide, 0x18 being columns 3 and 4. A double one, 0x36,
      // has two such strokes in columns 2 and 3 and columns 5 and 6, counted from the left.
      auto verticalEdge = [](int arm) { return arm == 0 ? 0x00 : (arm == 1 ? 0x18 : 0x36); };
      // Gathers one edge column into a number, with glyph row y as bit y; bit 7 is the left edge
      // and bit 0 the right. A single line in the tall font gives 1 << 7 = 128, a double one 128 +
      // 32 = 160, its second stroke lying two rows higher. Comparing the whole number also rules
      // out stray pixels on the edge.
      auto horizontalEdge = [&](int arm, int bit) {
        int bits = 0;  // one bit per glyph row of the edge column
        for (int y = 0; y < height; ++y) bits |= ((glyph[y] >> bit) & 1) << y;
        int expected = arm == 0 ? 0 : (arm == 1 ? 1 << h : (1 << h) | (1 << (h - 2)));
        return bits == expected;
      };
      EXPECT_EQ(glyph[0], verticalEdge(row.up));
      EXPECT_EQ(glyph[height - 1], verticalEdge(row.down));
      EXPECT_TRUE(horizontalEdge(row.left, 7)) << "left edge";
      EXPECT_TRUE(horizontalEdge(row.right, 0)) << "right edge";
    }
  }
}

}  // namespace
}  // namespace pxm

namespace pxm {
namespace {

// A packed copy comes back pixel for pixel, whatever its runs: long ones, ones
// of two, a byte alone, stretches that never repeat, a run at the very end.
TEST_F(ScreenTest, PackedCopyComesBackWhole) {
  struct PackCase {
    const char* name;
    std::uint8_t (*pixel)(std::size_t at);
  };
  // The run length in the fourth case grows by one every 5000 pixels, from 127 to 131, and starts
  // over after 25000, so lengths on both sides of 128 occur on one screen.
  const PackCase cases[] = {
      {"one colour", [](std::size_t) -> std::uint8_t { return 3; }},
      {"runs of two", [](std::size_t at) -> std::uint8_t { return static_cast<std::uint8_t>(at / 2 % 16); }},
      {"never the same twice", [](std::size_t at) -> std::uint8_t { return static_cast<std::uint8_t>(at % 16); }},
      {"runs of 127 to 131",
       [](std::size_t at) -> std::uint8_t { return static_cast<std::uint8_t>(at / (127 + at / 5000 % 5) % 16); }},
      {"runs of three among single bytes",
       [](std::size_t at) -> std::uint8_t { return static_cast<std::uint8_t>(at % 7 < 3 ? 9 : at % 16); }},
  };
  for (int mode : {12, 13}) {
    for (const PackCase& row : cases) {
      SCOPED_TRACE(std::string(row.name) + ", mode " + std::to_string(mode));
      Reset(mode);
      std::span<std::uint8_t> pixels = ScreenPixels();
      // Keeps the test pixels within the mode's colours, 0 to 15 or 0 to 255.
      const std::uint8_t top = mode == 12 ? 15 : 255;
      for (std::size_t at = 0; at < pixels.size(); ++at) pixels[at] = std::min(row.pixel(at), top);
      const std::vector<std::uint8_t> drawn(pixels.begin(), pixels.end());
      ScreenCopy copy;
      copy.Take();
      copy.Pack();
      // Pixels that never repeat may make the packed form a little larger than the screen, but by
      // less than one byte in 64: for mode 12 it must stay under 307200 + 4800 = 312000 bytes.
      EXPECT_LT(copy.PixelBytes(), drawn.size() + drawn.size() / 64);
      // Switching to the other mode clears the screen and changes its size, so PutBack has to
      // restore the mode as well as the pixels. The check then asks for ScreenPixels afresh
      // instead of using the span taken before the switch.
      SetScreenMode(mode == 12 ? 13 : 12);
      copy.PutBack();
      ASSERT_EQ(CurrentScreenMode(), mode);
      EXPECT_TRUE(std::ranges::equal(ScreenPixels(), drawn));
    }
  }
}

}  // namespace
}  // namespace pxm
