// The status line and the cursor marker. Nothing under the marker is saved: the
// marker is a pixel in the current colour, and moving on paints the pixel it
// left in colour 0. A point just set must survive that, so cursorMarkState
// counts the refreshes since: 2 right after a point, 1 after one refresh, and
// only at 0 is the previous position erased.
#include "editor/status_line.h"

#include <string>

#include "editor/circle_tool.h"
#include "editor/editor_state.h"
#include "editor/line_tool.h"
#include "picture/number_field.h"
#include "services/drawing.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {
namespace {

// The mode tokens, in the order they are appended; mode 13 shows none.
void AppendModeTokens(std::string& tokens) {
  if (editor.drawModeOn == 1) tokens += " DRW";
  if (editor.quickMoveOn == 1) tokens += " QMV";
  if (editor.isSaved == 0) tokens += " SAV";
  if (editor.toolMode == kLineTool) tokens += " LIN";
  if (editor.toolMode == kLineTool && editor.lineStage == kStageMoving) tokens += "MV";
  if (editor.toolMode == kCircleTool) tokens += " CIR";
  if (editor.toolMode == kCircleTool && editor.circleStage == kStageShaping)
    tokens += " RAD: " + ShownNumber(editor.radius);
  if (editor.boxFlag == "j") tokens += " B";
  if (editor.fillFlag == "j") tokens += "F";
}

void WriteStatusLine() {
  LocateText(23, 1);
  if (editor.autoRedraw == 1) BlankStatusRow();
  LocateText(23, 1);
  editor.statusText.clear();
  if (editor.screenMode == 12) AppendModeTokens(editor.statusText);
  PrintText("X1: " + ShownNumber(editor.cursorX) + " Y1: " + ShownNumber(editor.cursorY) +
                " - X2: " + ShownNumber(editor.endX) + " Y2: " + ShownNumber(editor.endY) +
                " - C: " + ShownNumber(editor.colour) + editor.statusText,
            LineEnd::Without);
}

void DrawCursorMarker() {
  if (editor.cursorMarkState == 0) PlotPoint(editor.previousCursorX, editor.previousCursorY, 0);
  editor.nextMarkState = editor.cursorMarkState;
  if (editor.cursorMarkState == 2) editor.nextMarkState = 1;
  if (editor.cursorMarkState == 1) editor.nextMarkState = 0;
  editor.cursorMarkState = editor.nextMarkState;
  PlotPoint(editor.cursorX, editor.cursorY, RoundToInteger(editor.colour));
}

}  // namespace

void BlankStatusRow() {
  LocateText(23, 1);
  if (editor.screenMode == 12) PrintText(std::string(76, ' '));
  if (editor.screenMode == 13) PrintText(std::string(38, ' '));
}

void RefreshStatus() {
  editor.statusDirty = 0;
  if (editor.statusLineOn == 1) WriteStatusLine();
  if (editor.toolMode == kNoTool) {
    DrawCursorMarker();
  } else if (editor.toolMode == kLineTool) {
    DrawLinePreview();
  } else if (editor.toolMode == kCircleTool) {
    DrawCirclePreview();
  }
}

void CleanStatusRefresh() {
  if (editor.autoRedraw != 0) return;
  editor.autoRedraw = 1;
  RefreshStatus();
  editor.autoRedraw = 0;
}

void RequestStatusRefresh() {
  if (editor.autoRedraw == 0) {
    CleanStatusRefresh();
  } else if (editor.autoRedraw == 1) {
    editor.statusDirty = 1;
  }
}

}  // namespace pxm
