#include "editor/circle_tool.h"

#include "editor/editor_state.h"
#include "editor/undo_redo.h"
#include "services/drawing.h"
#include "services/rounding.h"

namespace pxm {

void AdvanceCircleTool() {
  editor.isSaved = 0;
  editor.statusDirty = 1;
  if (editor.circleStage == 0) {
    editor.toolMode = 2;
    editor.radius = 1;
    editor.endX = editor.cursorX;
    editor.endY = editor.cursorY;
    editor.nextStage = 1;
  } else if (editor.circleStage == 1) {
    editor.nextStage = 2;
  } else if (editor.circleStage == 2) {
    RecordDrawing(CircleRecord{editor.endX, editor.endY, editor.radius, editor.colour});
    editor.toolMode = 0;
    editor.cursorX = editor.endX;
    editor.cursorY = editor.endY;
    editor.nextStage = 0;
  }
  editor.circleStage = editor.nextStage;
}

void DrawCirclePreview() {
  // While the circle is sized the old circle had the radius before the last
  // change; while it is moved, the radius it still has.
  const float erasedRadius = editor.circleStage == 1 ? editor.previousRadius : editor.radius;
  DrawCircle(editor.previousEndX, editor.previousEndY, erasedRadius, 0);
  DrawCircle(editor.endX, editor.endY, editor.radius, RoundToInteger(editor.colour));
}

}  // namespace pxm
