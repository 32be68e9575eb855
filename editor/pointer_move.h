// A pointer places the cursor: a click or tap on the picture takes the cursor to
// that pixel by the arrow-key steps that would take it there, so the status
// line, the marker, draw mode's trail and a tool under way behave as they would
// under the arrow keys.
#pragma once

namespace pxm {

// Moves to the screen pixel x, y the point the arrow keys move now: the cursor
// (a line's free end, or the whole line while it is moved), the centre of a
// circle being moved, or, while a circle is sized, the radius, until the circle
// reaches the pixel. The steps are single ones, as with QuickMove off: first
// Left or Right, then Up or Down. Each goes through the key loop's own pass: the
// refresh it asked for, then the arrow's command.
void MoveCursorToPixel(int x, int y);

}  // namespace pxm
