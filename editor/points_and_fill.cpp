#include "editor/points_and_fill.h"

#include "editor/editor_state.h"
#include "editor/redraw.h"
#include "editor/undo_redo.h"
#include "services/drawing.h"
#include "services/rounding.h"

namespace pxm {

void SetPointAtCursor() {
  editor.isSaved = 0;
  // The next refresh must not erase the point under the cursor.
  editor.cursorMarkState = 2;
  PlotPoint(editor.cursorX, editor.cursorY, RoundToInteger(editor.colour));
  RecordDrawing(PointRecord{editor.cursorX, editor.cursorY, editor.colour});
}

void ToggleDrawMode() {
  if (editor.drawModeOn == 0) editor.toggleTemp = 1;
  if (editor.drawModeOn == 1) editor.toggleTemp = 0;
  editor.drawModeOn = editor.toggleTemp;
}

void FillAtCursor() {
  editor.isSaved = 0;
  RedrawPicture();
  // A fill started on its own colour must still spread, so the start pixel is
  // cleared first; the replay of the record has no such step.
  const int colour = RoundToInteger(editor.colour);
  PlotPoint(editor.cursorX, editor.cursorY, 0);
  FloodFill(editor.cursorX, editor.cursorY, colour);
  PlotPoint(editor.cursorX, editor.cursorY, colour);
  RecordDrawing(FillRecord{editor.cursorX, editor.cursorY, editor.colour});
}

}  // namespace pxm
