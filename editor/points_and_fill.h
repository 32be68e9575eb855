// The drawing actions at the cursor alone: a single point (space), draw mode
// (TAB), in which every arrow key leaves a point behind, and the flood fill
// ("p"). Points and fills are drawn at once and recorded in the work file.
#pragma once

namespace pxm {

void SetPointAtCursor();
void ToggleDrawMode();
// Redraws the picture from the work file first, so the fill spreads over the
// recorded picture only, never over the marker, a preview or the status line.
void FillAtCursor();

}  // namespace pxm
