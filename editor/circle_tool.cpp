#include "editor/circle_tool.h"

#include "editor/editor_state.h"
#include "editor/tool_stages.h"
#include "editor/undo_redo.h"
#include "services/drawing.h"
#include "services/rounding.h"

namespace pxm {

namespace {

void BeginCircle() { editor.radius = 1; }

// The cursor ends at the centre of the circle just recorded.
void RecordCircle() {
  RecordDrawing(CircleRecord{editor.endX, editor.endY, editor.radius, editor.colour});
  editor.cursorX = editor.endX;
  editor.cursorY = editor.endY;
}

}  // namespace

void AdvanceCircleTool() { AdvanceToolStage(editor.circleStage, kCircleTool, BeginCircle, RecordCircle); }

void DrawCirclePreview() {
  // While the circle is sized the old circle had the radius before the last
  // change; while it is moved, the radius it still has.
  const float erasedRadius = editor.circleStage == kStageShaping ? editor.previousRadius : editor.radius;
  DrawCircle(editor.previousEndX, editor.previousEndY, erasedRadius, 0);
  DrawCircle(editor.endX, editor.endY, editor.radius, RoundToInteger(editor.colour));
}

}  // namespace pxm
