// The editor's drawing steps in process: the stage machines of the line and
// circle tools as transition tables, the arrow keys in their four situations and
// at the limits, the colour keys at the mode boundaries, and the exact records
// each action appends to the work file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/cursor_movement.h"
#include "editor/editor_state.h"
#include "editor/key_loop.h"
#include "picture/number_field.h"
#include "services/drawing.h"
#include "tests/support/editor.h"

namespace pxm::test {
namespace {

using EditorToolsTest = EditorFixture;

struct ToolState {
  float toolMode, lineStage, circleStage;
  friend bool operator==(const ToolState&, const ToolState&) = default;
};

void SetTool(const ToolState& s) {
  editor.toolMode = s.toolMode;
  editor.lineStage = s.lineStage;
  editor.circleStage = s.circleStage;
}

ToolState CurrentTool() { return {editor.toolMode, editor.lineStage, editor.circleStage}; }

std::string Describe(const ToolState& s) {
  return "tool " + std::to_string(s.toolMode) + " line " + std::to_string(s.lineStage) + " circle " +
         std::to_string(s.circleStage);
}

// The start of the moving tests: cursor (10, 20), end point (30, 40), radius 5.
void PlaceCursorEndAndRadius() {
  editor.cursorX = 10;
  editor.cursorY = 20;
  editor.endX = 30;
  editor.endY = 40;
  editor.radius = 5;
}

TEST_F(EditorToolsTest, ToolStagesFollowTheirKeysAndRecordOnTheThirdPress) {
  // From a state, one key, the state after it, the end point (X2) and cursor (X1)
  // after it, and the record it appends. Start: cursor (7, 9), end point (3, 4).
  struct Row {
    ToolState from;
    std::string key;
    ToolState to;
    float endX, cursorX;
    std::string record;
  };
  const std::string line = "L\r\n 3 \r\n 4 \r\n 7 \r\n 9 \r\n 1 \r\nn\r\nn\r\n";
  const std::string circle = "E\r\n 3 \r\n 4 \r\n 2 \r\n 1 \r\n";
  const Row rows[] = {
      {{0, 0, 0}, "l", {1, 1, 0}, 7, 7, ""},
      {{1, 1, 0}, "l", {1, 2, 0}, 3, 7, ""},
      {{1, 2, 0}, "l", {0, 0, 0}, 3, 7, line},
      {{0, 0, 0}, "e", {2, 0, 1}, 7, 7, ""},
      {{2, 0, 1}, "e", {2, 0, 2}, 3, 7, ""},
      {{2, 0, 2}, "e", {0, 0, 0}, 3, 3, circle},
      // Each command looks at its own stage only and takes the tool over.
      {{1, 1, 0}, "e", {2, 1, 1}, 7, 7, ""},
      {{2, 0, 1}, "l", {1, 1, 1}, 7, 7, ""},
      {{2, 2, 1}, "l", {0, 0, 1}, 3, 7, line},
      {{1, 1, 2}, "e", {0, 1, 0}, 3, 3, circle},
      {{0, 1, 0}, "l", {0, 2, 0}, 3, 7, ""},
      // Keys that are no tool commands leave the stages alone.
      {{1, 2, 0}, "L", {1, 2, 0}, 3, 7, ""},
      {{2, 0, 1}, "E", {2, 0, 1}, 3, 7, ""},
      {{1, 1, 0}, "b", {1, 1, 0}, 3, 7, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Describe(row.from) + " key " + row.key);
    LoadEmpty();
    editor.cursorX = 7;
    editor.cursorY = 9;
    editor.endX = 3;
    editor.endY = 4;
    editor.radius = 2;
    SetTool(row.from);
    editor.key = row.key;
    DispatchKey();
    EXPECT_EQ(CurrentTool(), row.to) << Describe(CurrentTool());
    EXPECT_EQ(editor.endX, row.endX);
    EXPECT_EQ(editor.cursorX, row.cursorX);
    EXPECT_EQ(WorkFileRecords(), row.record);
    const bool started = row.key == "e" && row.from.circleStage == 0;
    EXPECT_EQ(editor.radius, started ? 1 : 2);
    const bool toolKey = row.key == "l" || row.key == "e";
    EXPECT_EQ(editor.isSaved, toolKey ? 0 : 1) << "every tool step, recording or not, marks the picture";
  }
}

TEST_F(EditorToolsTest, DrawModeSetsAPointAtTheCursorWhateverTheArrowMoves) {
  struct Row {
    const char* situation;
    ToolState tool;
  };
  for (const Row& row :
       {Row{"A line moving", {1, 2, 0}}, Row{"B circle moving", {2, 0, 2}}, Row{"C circle sizing", {2, 0, 1}}}) {
    SCOPED_TRACE(row.situation);
    LoadEmpty();
    editor.cursorX = 10;
    editor.cursorY = 20;
    editor.radius = 5;
    editor.drawModeOn = 1;
    SetTool(row.tool);
    Keys("{Left}{Up}");
    const bool cursorMoves = row.tool.lineStage == 2;
    const std::string first = cursorMoves ? "set\r\n 9 \r\n 20 \r\n 1 \r\n" : "set\r\n 10 \r\n 20 \r\n 1 \r\n";
    const std::string second = cursorMoves ? "set\r\n 9 \r\n 19 \r\n 1 \r\n" : "set\r\n 10 \r\n 20 \r\n 1 \r\n";
    EXPECT_EQ(WorkFileRecords(), first + second);
  }
}

TEST_F(EditorToolsTest, ArrowKeysMoveWhatTheToolSays) {
  struct Row {
    const char* situation;
    ToolState tool;
    std::string keys;
    float cursorX, cursorY, endX, endY, radius;
  };
  // Start: cursor (10, 20), end point (30, 40), radius 5.
  const Row rows[] = {
      {"D no tool", {0, 0, 0}, "{Left}{Up}{Up}", 9, 18, 30, 40, 5},
      {"D line sizing", {1, 1, 0}, "{Right}{Down}", 11, 21, 30, 40, 5},
      {"A line moving", {1, 2, 0}, "{Right}{Up}", 11, 19, 31, 39, 5},
      {"B circle moving", {2, 0, 2}, "{Left}{Down}", 10, 20, 29, 41, 5},
      {"C circle sizing", {2, 0, 1}, "{Up}{Up}{Down}{Left}{Right}", 10, 20, 30, 40, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.situation);
    LoadEmpty();
    PlaceCursorEndAndRadius();
    SetTool(row.tool);
    Keys(row.keys);
    EXPECT_EQ(editor.cursorX, row.cursorX);
    EXPECT_EQ(editor.cursorY, row.cursorY);
    EXPECT_EQ(editor.endX, row.endX);
    EXPECT_EQ(editor.endY, row.endY);
    EXPECT_EQ(editor.radius, row.radius);
    EXPECT_EQ(WorkFileRecords(), "") << "moving records nothing";
  }
}

// An arrow key redraws the preview where it went and wipes it where it was: the
// circle as it stood before the key (its old radius while sized, its old centre
// while moved), the line at its old ends.
TEST_F(EditorToolsTest, ArrowKeysWipeThePreviewWhereItWas) {
  struct Point {
    int x, y;
  };
  struct Row {
    const char* situation;
    ToolState tool;
    std::string key;
    std::vector<Point> wiped, drawn;
  };
  // End point (30, 40), radius 5, cursor (10, 20); the line runs diagonally.
  std::vector<Point> oldLine, movedLine;
  for (int i = 1; i < 20; ++i) {
    oldLine.push_back({10 + i, 20 + i});
    movedLine.push_back({11 + i, 20 + i});
  }
  const Row rows[] = {
      {"circle sizing", {2, 0, 1}, "{Up}", {{25, 40}, {35, 40}}, {{24, 40}, {36, 40}}},
      {"circle moving", {2, 0, 2}, "{Left}", {{35, 40}, {25, 40}}, {{24, 40}, {34, 40}}},
      {"line moving", {1, 2, 0}, "{Right}", oldLine, movedLine},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.situation);
    LoadEmpty();
    PlaceCursorEndAndRadius();
    editor.colour = 7;
    SetTool(row.tool);
    // The preview as the last key left it.
    if (row.tool.toolMode == 2) {
      DrawCircle(30, 40, 5, 7);
    } else {
      DrawLine(30, 40, 10, 20, 7, LineShape::Line);
    }
    Keys(row.key);
    for (const Point& p : row.wiped) EXPECT_EQ(Pixel(p.x, p.y), 0) << "wiped at " << p.x << "," << p.y;
    for (const Point& p : row.drawn) EXPECT_EQ(Pixel(p.x, p.y), 7) << "drawn at " << p.x << "," << p.y;
  }
}

TEST_F(EditorToolsTest, QuickMoveStepsByItsLength) {
  struct Row {
    float length;
    std::string keys;
    float cursorX, cursorY;
  };
  const Row rows[] = {
      {5, "{Right}{Down}", 15, 25},
      {0, "{Right}{Down}", 10, 20},
      {-3, "{Right}{Down}", 7, 17},
      {0.5f, "{Right}{Right}{Right}{Up}", 11.5f, 19.5f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("length " + std::to_string(row.length));
    LoadEmpty();
    editor.cursorX = 10;
    editor.cursorY = 20;
    editor.quickMoveOn = 1;
    editor.quickMoveLength = row.length;
    Keys(row.keys);
    EXPECT_EQ(editor.cursorX, row.cursorX);
    EXPECT_EQ(editor.cursorY, row.cursorY);
  }
}

TEST_F(EditorToolsTest, RadiusStaysWithinZeroAndTheLargestRadius) {
  struct Row {
    float radius, quickMoveLength;
    std::string keys;
    float expected;
  };
  const Row rows[] = {
      {1, 0, "{Down}", 0},
      {0, 0, "{Down}{Down}", 0},
      {3, 10, "{Down}", 0},  // a step larger than the radius stops at 0
      {3, -10, "{Up}", 0},   // so does a negative step upwards
      {32765, 10, "{Up}", kLargestRadius},
      {32767, 0, "{Up}", kLargestRadius},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("radius " + std::to_string(row.radius) + " keys " + row.keys);
    LoadEmpty();
    SetTool({2, 0, 1});
    editor.radius = row.radius;
    if (row.quickMoveLength != 0) {
      editor.quickMoveOn = 1;
      editor.quickMoveLength = row.quickMoveLength;
    }
    Keys(row.keys);
    EXPECT_EQ(editor.radius, row.expected);
  }
}

TEST_F(EditorToolsTest, NoArrowKeyLeavesTheCoordinateRange) {
  // The limits themselves are reached; a move beyond them is not made.
  struct Row {
    float start, step;
    std::string key;
    float expected;
  };
  const Row rows[] = {
      {32766, 1, "{Right}{Right}{Right}", 32767}, {-32767, 1, "{Left}{Left}{Left}", -32768},
      {32766.5f, 1, "{Right}", 32766.5f},         {-32767.5f, 0.5f, "{Left}{Left}", -32768},
      {0, 20000, "{Right}{Right}", 20000},        {0, 1e30f, "{Left}", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.start) + " " + row.key);
    LoadEmpty();
    editor.cursorX = row.start;
    editor.quickMoveOn = 1;
    editor.quickMoveLength = row.step;
    Keys(row.key);
    EXPECT_EQ(editor.cursorX, row.expected);
  }

  // A moved line keeps its shape: when one end would leave, neither moves.
  LoadEmpty();
  editor.cursorX = 32000;
  editor.endX = 0;
  SetTool({1, 2, 0});
  editor.quickMoveOn = 1;
  editor.quickMoveLength = 1000;
  Keys("{Right}");
  EXPECT_EQ(editor.cursorX, 32000);
  EXPECT_EQ(editor.endX, 0);
  Keys("{Left}");
  EXPECT_EQ(editor.cursorX, 31000);
  EXPECT_EQ(editor.endX, -1000);
  // A circle's centre at the edge, drawn clipped, with the largest radius.
  LoadEmpty();
  SetTool({2, 0, 2});
  editor.endX = 32767;
  editor.radius = kLargestRadius;
  Keys("{Right}{Down}");
  EXPECT_EQ(editor.endX, 32767);
  EXPECT_EQ(editor.endY, 1);
}

TEST_F(EditorToolsTest, ColourKeysWrapAtTheModeBoundaries) {
  struct Row {
    std::string mode;
    float colour;
    std::string key;
    float expected;
  };
  const Row rows[] = {
      {"12", 15, "+", 0},  {"12", 0, "-", 15},  {"13", 255, "+", 256}, {"13", 256, "+", 1},
      {"13", 1, "-", 256}, {"12", 200, "+", 0}, {"12", 200, "-", 199}, {"12", 2.5f, "+", 3.5f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("mode " + row.mode + " colour " + std::to_string(row.colour) + " " + row.key);
    LoadEmpty(row.mode);
    editor.colour = row.colour;
    Keys(row.key);
    EXPECT_EQ(editor.colour, row.expected);
  }
}

TEST_F(EditorToolsTest, ColourEntryTakesTheModesRangeAndRingsOnADifference) {
  struct Row {
    std::string mode;
    float colourBefore;
    std::string entry;
    float expected;
    int beeps;
  };
  const Row rows[] = {
      {"12", 1, "0", 0, 0},
      {"12", 1, "15", 15, 0},
      {"12", 1, "16", 1, 1},
      {"12", 1, "-1", 1, 1},
      {"13", 1, "256", 256, 0},
      {"13", 5, "0", 5, 1},
      {"13", 5, "", 5, 1},
      {"12", 5, "", 0, 0},
      {"12", 1, "2.5", 2.5f, 0},
      // A colour left over from another mode, typed again: refused, but silently.
      {"12", 200, "200", 200, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("mode " + row.mode + " entry \"" + row.entry + "\"");
    LoadEmpty(row.mode);
    editor.colour = row.colourBefore;
    ScriptedDisplay& display = Keys("c" + row.entry + "{Enter}");
    EXPECT_EQ(editor.colour, row.expected);
    EXPECT_EQ(display.beeps, row.beeps);
  }
}

TEST_F(EditorToolsTest, RecordsHoldTheValuesAsStored) {
  LoadEmpty();
  editor.cursorX = 100;
  editor.cursorY = 50;
  Keys("l");
  editor.cursorX = 10;
  editor.cursorY = 20;
  Keys("ll");
  EXPECT_EQ(WorkFileRecords(), "L\r\n 100 \r\n 50 \r\n 10 \r\n 20 \r\n 1 \r\nn\r\nn\r\n");

  // Fractions are written as they are, never rounded: colour 2.5 draws as 2.
  LoadEmpty();
  editor.cursorX = 0.5f;
  editor.cursorY = -3;
  editor.colour = 2.5f;
  Keys(" ");
  EXPECT_EQ(WorkFileRecords(), "set\r\n .5 \r\n-3 \r\n 2.5 \r\n");
  EXPECT_EQ(Pixel(0, 0), 0) << "the point is off the screen";
  editor.cursorY = 4;
  Keys(" ");
  EXPECT_EQ(Pixel(0, 4), 2) << "x .5 rounds to 0, colour 2.5 to 2";
}

// A mode-12 picture all in colour 9 with an outlined box of colour 4 from (10, 10)
// to (20, 20).
std::string BoxOnBlue() {
  return PictureHeaderBytes("Bild") + CrLfLines({"L", " 0 ", " 0 ", " 639 ", " 479 ", " 9 ", "j", "j",  //
                                                 "L", " 10 ", " 10 ", " 20 ", " 20 ", " 4 ", "j", "n"});
}

TEST_F(EditorToolsTest, FillSpreadsOverTheRecordedPictureUpToItsOwnColour) {
  Load(BoxOnBlue());
  editor.cursorX = 15;
  editor.cursorY = 15;
  editor.colour = 4;
  // Marks on the live screen that are not in the file must not stop the fill.
  PlotPoint(16, 15, 4);
  Keys("p");
  EXPECT_EQ(Pixel(16, 15), 4);
  EXPECT_EQ(Pixel(11, 19), 4);
  EXPECT_EQ(Pixel(21, 15), 9) << "outside the box";
  EXPECT_TRUE(WorkFileRecords().ends_with("P\r\n 15 \r\n 15 \r\n 4 \r\n"));
  EXPECT_EQ(editor.isSaved, 0);
}

TEST_F(EditorToolsTest, FillInColourZeroPaintsOnlyTheCursorPixel) {
  struct Row {
    std::string mode;
    float colour;
  };
  for (const Row& row : {Row{"12", 0}, Row{"13", 256}}) {
    SCOPED_TRACE("mode " + row.mode);
    Load(PictureHeaderBytes("Bild", row.mode) + CrLfLines({"L", " 0 ", " 0 ", " 100 ", " 100 ", " 9 ", "j", "j"}));
    editor.cursorX = 50;
    editor.cursorY = 50;
    editor.colour = row.colour;
    Keys("p");
    EXPECT_EQ(Pixel(50, 50), 0);
    EXPECT_EQ(Pixel(51, 50), 9);
    EXPECT_TRUE(WorkFileRecords().ends_with("P\r\n 50 \r\n 50 \r\n " + ShownNumber(row.colour) + " \r\n"));
  }
}

TEST_F(EditorToolsTest, FillStartedOnItsOwnColourSpreadsButItsReplayDoesNot) {
  Load(BoxOnBlue());
  // On the box's left side, in the box's colour.
  editor.cursorX = 10;
  editor.cursorY = 15;
  editor.colour = 4;
  Keys("p");
  EXPECT_EQ(Pixel(5, 15), 4) << "spread outside";
  EXPECT_EQ(Pixel(15, 15), 4) << "and inside, through the cleared start pixel";
  // The replay starts on a pixel of the border colour and paints nothing.
  Keys("{F2}");
  EXPECT_EQ(Pixel(5, 15), 9);
  EXPECT_EQ(Pixel(15, 15), 9);
}

TEST_F(EditorToolsTest, RecordsBehindAnEndRecordAreKeptButNeverDrawn) {
  Load(PictureHeaderBytes("Bild") + CrLfLines({"set", " 1 ", " 1 ", " 2 ", "end", "set", " 3 ", " 3 ", " 2 "}));
  EXPECT_EQ(Pixel(1, 1), 2);
  EXPECT_EQ(Pixel(3, 3), 0);
  editor.cursorX = 5;
  editor.cursorY = 5;
  editor.colour = 7;
  Keys(" {F2}");
  EXPECT_EQ(WorkFileRecords(),
            "set\r\n 1 \r\n 1 \r\n 2 \r\nend\r\nset\r\n 3 \r\n 3 \r\n 2 \r\n"
            "set\r\n 5 \r\n 5 \r\n 7 \r\n");
  EXPECT_EQ(Pixel(1, 1), 2);
  EXPECT_EQ(Pixel(3, 3), 0);
  EXPECT_EQ(Pixel(5, 5), 7) << "only the marker, drawn after the redraw";
  EXPECT_EQ(Pixel(5, 6), 0);
}

TEST_F(EditorToolsTest, LineAndCircleToolsShareTheEndPoint) {
  LoadEmpty();
  editor.cursorX = 50;
  editor.cursorY = 60;
  // A line started, then a circle started at the cursor takes the end point over;
  // the line records from the circle's centre, the circle around where it is then.
  Keys("l{Right 10}e{Up 2}e{Right 5}");
  EXPECT_EQ(editor.endX, 65);
  Keys("l");
  Keys("l");
  Keys("e");
  EXPECT_EQ(WorkFileRecords(),
            "L\r\n 65 \r\n 60 \r\n 60 \r\n 60 \r\n 1 \r\nn\r\nn\r\n"
            "E\r\n 65 \r\n 60 \r\n 3 \r\n 1 \r\n");
  EXPECT_EQ(editor.cursorX, 65);
  EXPECT_EQ(editor.toolMode, 0);
}

}  // namespace
}  // namespace pxm::test
