// The line tool: a straight line, an outlined box or a filled box between the
// end point (X2, Y2) and the cursor (X1, Y1), shown as a rubber band while it is
// placed and recorded as an "L" record. "l" steps it: fix the end point, then
// move the whole figure, then record it. "b" and "f" choose the shape.
#pragma once

namespace pxm {

void AdvanceLineTool();
void ToggleBox();
void CycleFill();
// Erases the figure at the points before the last arrow key and draws it at the
// current ones, both in the shape the flags select now.
void DrawLinePreview();

}  // namespace pxm
