/*
 * Lets the user choose between a line, an outlined box and a filled box, previews the figure while
 * it is placed and records it. The keys change only flags and stages in the shared editor state;
 * preview and record both read the same flags.
 */
#include "editor/line_tool.h"

#include "editor/editor_state.h"
#include "editor/status_line.h"
#include "editor/tool_stages.h"
#include "editor/undo_redo.h"
#include "picture/renderer.h"
#include "services/drawing.h"
#include "services/rounding.h"

namespace pxm {
namespace {

// The figure the preview draws is the one the recorded line will replay as.
LineShape SelectedShape() { return LineShapeOfFlags(editor.boxFlag, editor.fillFlag).value_or(LineShape::Line); }

void RecordLine() {
  RecordDrawing(LineRecord{editor.endX, editor.endY, editor.cursorX, editor.cursorY, editor.colour, editor.boxFlag,
                           editor.fillFlag});
}

}  // namespace

void AdvanceLineTool() {
  AdvanceToolStage(
      editor.lineStage, kLineTool, [] {}, RecordLine);
}

// Switching the box off clears the fill too, so a filled box goes to a plain line and then comes
// back outlined.
void ToggleBox() {
  if (editor.boxFlag == "n") {
    editor.nextBox = "j";
  } else if (editor.boxFlag == "j") {
    editor.nextBox = "n";
    editor.fillFlag = "n";
  }
  editor.boxFlag = editor.nextBox;
  RequestStatusRefresh();
}

// From a plain line this goes straight to a filled box, then alternates outlined and filled; only
// ToggleBox leads back to the line.
void CycleFill() {
  if (editor.boxFlag == "n") {
    editor.nextBox = "j";
    editor.nextFill = "j";
  } else if (editor.fillFlag == "j") {
    editor.nextBox = "j";
    editor.nextFill = "n";
  } else {
    editor.nextBox = "j";
    editor.nextFill = "j";
  }
  editor.boxFlag = editor.nextBox;
  editor.fillFlag = editor.nextFill;
  RequestStatusRefresh();
}

// Erasing in colour 0 comes first, since the two figures may overlap and the new one must stay
// whole.
void DrawLinePreview() {
  const LineShape shape = SelectedShape();
  DrawLine(editor.previousEndX, editor.previousEndY, editor.previousCursorX, editor.previousCursorY, 0, shape);
  DrawLine(editor.endX, editor.endY, editor.cursorX, editor.cursorY, RoundToInteger(editor.colour), shape);
}

}  // namespace pxm
