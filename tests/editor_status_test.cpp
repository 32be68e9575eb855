// The status line and the cursor marker in process: the exact line in both
// modes, its tokens, the blanking widths, the marker's erase rule, and the hand
// over to the tool previews.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_state.h"
#include "editor/status_line.h"
#include "tests/support/editor.h"

namespace pxm::test {
namespace {

using EditorStatusTest = EditorFixture;

TEST_F(EditorStatusTest, StatusLineShowsPointsColourAndTokensInOrder) {
  struct Row {
    const char* what;
    std::string mode;
    float cursorX, cursorY, endX, endY, colour;
    float drawMode, quickMove, isSaved, toolMode, lineStage, circleStage, radius;
    std::string box, fill;
    std::string expected;
  };
  const Row rows[] = {
      {"after loading", "12", 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, "n", "n", "X1: 0 Y1: 0 - X2: 0 Y2: 0 - C: 1"},
      {"every token of the line tool", "12", 120, 40, 10, 5, 4, 1, 0, 0, 1, 2, 0, 0, "j", "j",
       "X1: 120 Y1: 40 - X2: 10 Y2: 5 - C: 4 DRW SAV LINMV BF"},
      {"circle sizing", "12", 120, 40, 10, 5, 4, 0, 0, 0, 2, 0, 1, 12, "n", "n",
       "X1: 120 Y1: 40 - X2: 10 Y2: 5 - C: 4 SAV CIR RAD: 12"},
      {"circle moving, QuickMove, outlined box", "12", 1, 2, 3, 4, 5, 0, 1, 1, 2, 0, 2, 7, "j", "n",
       "X1: 1 Y1: 2 - X2: 3 Y2: 4 - C: 5 QMV CIR B"},
      {"fractions and negatives as stored", "12", -1, 0.5f, 2.5f, -0.25f, 2.5f, 0, 0, 1, 0, 0, 0, 0, "n", "n",
       "X1: -1 Y1: .5 - X2: 2.5 Y2: -.25 - C: 2.5"},
      {"mode 13 shows no tokens", "13", 120, 40, 10, 5, 4, 1, 1, 0, 1, 2, 0, 0, "j", "j",
       "X1: 120 Y1: 40 - X2: 10 Y2: 5 - C: 4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LoadEmpty(row.mode);
    editor.cursorX = row.cursorX;
    editor.cursorY = row.cursorY;
    editor.endX = row.endX;
    editor.endY = row.endY;
    editor.colour = row.colour;
    editor.drawModeOn = row.drawMode;
    editor.quickMoveOn = row.quickMove;
    editor.isSaved = row.isSaved;
    editor.toolMode = row.toolMode;
    editor.lineStage = row.lineStage;
    editor.circleStage = row.circleStage;
    editor.radius = row.radius;
    editor.boxFlag = row.box;
    editor.fillFlag = row.fill;
    RefreshStatus();
    // A mode-13 line longer than 40 columns would run on into row 24.
    EXPECT_EQ(StatusRow() + TextRow(24), row.expected);
    EXPECT_EQ(editor.statusDirty, 0);
  }
}

TEST_F(EditorStatusTest, BlankingCoversSeventySixOrThirtyEightColumns) {
  struct Row {
    std::string mode;
    int blanked;
  };
  for (const Row& row : {Row{"12", 76}, Row{"13", 38}}) {
    SCOPED_TRACE("mode " + row.mode);
    LoadEmpty(row.mode);
    // A row full of text: the blanking reaches exactly so far.
    LocateText(23, 1);
    PrintText(std::string(static_cast<std::size_t>(CurrentGeometry().textColumns), '#'), LineEnd::Without);
    RefreshStatus();
    const std::string status = "X1: 0 Y1: 0 - X2: 0 Y2: 0 - C: 1";
    std::string expected = status + std::string(static_cast<std::size_t>(row.blanked) - status.size(), ' ') +
                           std::string(static_cast<std::size_t>(CurrentGeometry().textColumns - row.blanked), '#');
    EXPECT_EQ(StatusRow(), expected);
  }
}

TEST_F(EditorStatusTest, WithoutBlankingAShorterLineLeavesTheOldTail) {
  LoadEmpty();
  editor.cursorX = 10;
  RefreshStatus();
  editor.autoRedraw = 0;
  editor.cursorX = 9;
  RefreshStatus();
  EXPECT_EQ(StatusRow(), "X1: 9 Y1: 0 - X2: 0 Y2: 0 - C: 11");
  // F6: one refresh on a blanked row, then the setting is as it was.
  CleanStatusRefresh();
  EXPECT_EQ(StatusRow(), "X1: 9 Y1: 0 - X2: 0 Y2: 0 - C: 1");
  EXPECT_EQ(editor.autoRedraw, 0);

  // With blanking on, the clean refresh does nothing and a request only marks.
  editor.autoRedraw = 1;
  editor.statusDirty = 0;
  editor.cursorX = 5;
  CleanStatusRefresh();
  EXPECT_EQ(StatusRow(), "X1: 9 Y1: 0 - X2: 0 Y2: 0 - C: 1");
  RequestStatusRefresh();
  EXPECT_EQ(editor.statusDirty, 1);
  // With blanking off a request refreshes at once.
  editor.autoRedraw = 0;
  editor.statusDirty = 0;
  RequestStatusRefresh();
  EXPECT_EQ(StatusRow(), "X1: 5 Y1: 0 - X2: 0 Y2: 0 - C: 1");
  EXPECT_EQ(editor.statusDirty, 0);
}

TEST_F(EditorStatusTest, StatusLineOffLeavesTheRowButDrawsTheMarker) {
  LoadEmpty();
  LocateText(23, 1);
  PrintText("alt", LineEnd::Without);
  editor.statusLineOn = 0;
  editor.cursorX = 3;
  editor.cursorY = 4;
  editor.colour = 14;
  RefreshStatus();
  EXPECT_EQ(StatusRow(), "alt");
  EXPECT_EQ(Pixel(3, 4), 14);
}

TEST_F(EditorStatusTest, MarkerErasesThePreviousPixelOnlyTwoRefreshesAfterAPoint) {
  // A picture whose pixels are all colour 9, so every erase shows.
  Load(PictureHeaderBytes("Bild") + CrLfLines({"L", " 0 ", " 0 ", " 639 ", " 479 ", " 9 ", "j", "j"}));
  editor.colour = 4;
  // Space sets a point at (0, 0); the loop refreshes once (2 -> 1); the move
  // refreshes again (1 -> 0) without erasing, so the point stays.
  Keys(" {Right}");
  EXPECT_EQ(Pixel(0, 0), 4);
  EXPECT_EQ(Pixel(1, 0), 4);
  EXPECT_EQ(editor.cursorMarkState, 0);
  // The next move erases the marker it left, to colour 0 whatever was there.
  Keys("{Right}");
  EXPECT_EQ(Pixel(1, 0), 0);
  EXPECT_EQ(Pixel(2, 0), 4);

  // A refresh between the point and the move ("+" here) lets the move erase it.
  Load(PictureHeaderBytes("Bild") + CrLfLines({"L", " 0 ", " 0 ", " 639 ", " 479 ", " 9 ", "j", "j"}));
  editor.cursorX = 5;
  editor.previousCursorX = 5;
  editor.colour = 4;
  Keys(" -{Right}");
  EXPECT_EQ(Pixel(5, 0), 0);
  EXPECT_TRUE(WorkFileRecords().ends_with("set\r\n 5 \r\n 0 \r\n 4 \r\n")) << "the point stays in the work file";
}

TEST_F(EditorStatusTest, DrawModeLeavesTheWholeTrail) {
  LoadEmpty();
  editor.cursorX = 10;
  editor.cursorY = 10;
  editor.colour = 2;
  Keys("\t{Right}{Right}{Down}");
  // The pixel where draw mode was switched on keeps its marker, unrecorded.
  for (auto [x, y] : {std::pair{10, 10}, {11, 10}, {12, 10}, {12, 11}}) {
    EXPECT_EQ(Pixel(x, y), 2) << x << "," << y;
  }
  EXPECT_EQ(WorkFileRecords(),
            "set\r\n 11 \r\n 10 \r\n 2 \r\nset\r\n 12 \r\n 10 \r\n 2 \r\n"
            "set\r\n 12 \r\n 11 \r\n 2 \r\n");
  // Switched off, the next move erases the last point of the path.
  Keys("\t{Left}");
  EXPECT_EQ(Pixel(12, 11), 0);
  EXPECT_EQ(Pixel(11, 11), 2) << "the marker";
  EXPECT_EQ(editor.drawModeOn, 0);
}

TEST_F(EditorStatusTest, LinePreviewErasesInTheShapeSelectedNow) {
  LoadEmpty();
  editor.colour = 3;
  editor.cursorX = 10;
  editor.cursorY = 10;
  Keys("l{Right 5}{Down 5}");
  EXPECT_EQ(Pixel(12, 12), 3) << "a line from (10, 10) to (15, 15)";
  EXPECT_EQ(Pixel(15, 10), 0);
  // "b": the next preview erases an outlined box at the points before the last
  // arrow key and draws one at the current points; the old line inside stays.
  Keys("b");
  EXPECT_EQ(Pixel(15, 10), 3);
  EXPECT_EQ(Pixel(10, 15), 3);
  EXPECT_EQ(Pixel(12, 12), 3);
  // "f" fills it; the second "l" moves the whole box, which erases the filled box.
  Keys("fl{Right}");
  EXPECT_EQ(Pixel(10, 12), 0);
  EXPECT_EQ(Pixel(11, 12), 3);
  EXPECT_EQ(Pixel(16, 12), 3);
  Keys("l");
  EXPECT_EQ(WorkFileRecords(), "L\r\n 11 \r\n 10 \r\n 16 \r\n 15 \r\n 3 \r\nj\r\nj\r\n");
}

TEST_F(EditorStatusTest, CirclePreviewErasesThePreviousRadius) {
  LoadEmpty();
  editor.colour = 5;
  editor.cursorX = 100;
  editor.cursorY = 100;
  Keys("e{Up 9}");
  EXPECT_EQ(Pixel(110, 100), 5);
  EXPECT_EQ(Pixel(109, 100), 0) << "radius 9 was erased when it grew";
  Keys("e{Right 3}");
  EXPECT_EQ(Pixel(113, 100), 5);
  EXPECT_EQ(Pixel(110, 100), 0);
  Keys("e");
  EXPECT_EQ(WorkFileRecords(), "E\r\n 103 \r\n 100 \r\n 10 \r\n 5 \r\n");
  EXPECT_EQ(editor.cursorX, 103) << "the cursor jumps to the centre";
  EXPECT_EQ(StatusRow(), "X1: 103 Y1: 100 - X2: 103 Y2: 100 - C: 5 SAV");
}

}  // namespace
}  // namespace pxm::test
