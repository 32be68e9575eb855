// The arrow keys: they move the cursor, or with a drawing tool active the tool's
// points or the circle's radius, by 1 or by the QuickMove length.
#pragma once

namespace pxm {

// Moves by the arrow key in editor.key; in draw mode a point is set at the
// cursor afterwards, whatever moved.
void MoveByArrow();

// The drawing operations take pixel positions in a 16-bit range and radii up to
// 32767; an arrow key never takes a value beyond them.
inline constexpr float kLowestCoordinate = -32768;
inline constexpr float kHighestCoordinate = 32767;
inline constexpr float kLargestRadius = 32767;

}  // namespace pxm
