// The circle tool: a circle outline around the centre (X2, Y2), shown while it
// is sized and placed and recorded as an "E" record. "e" steps it: put the
// centre at the cursor with radius 1 (Up and Down size it), then move the
// centre, then record it and move the cursor to the centre.
#pragma once

namespace pxm {

void AdvanceCircleTool();
// Erases the circle as it was before the last arrow key and draws the current
// one.
void DrawCirclePreview();

}  // namespace pxm
