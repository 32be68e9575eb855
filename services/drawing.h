// Pixels, lines, boxes, circles and the flood fill on the current graphics mode.
// Coordinates and the radius come in as single-precision values and are rounded
// half to even; values outside -32768...32767 are error 6. All drawing is clipped
// to the screen and costs in proportion to what is visible or walked. Drawing in
// text mode 0 is error 5. A colour counts by its low 8 bits; mode 12 draws colours
// above 15 as 15.
#pragma once

namespace pxm {

enum class LineShape { Line, Box, FilledBox };

void PlotPoint(float x, float y, int colour);
// Corners in either order; boxes include both corners.
void DrawLine(float x1, float y1, float x2, float y2, int colour, LineShape shape);
// Outline; the radius runs along x, the vertical radius is the same in mode 12 and
// 5/6 of it in mode 13. Radius 0 is one pixel; a negative radius is error 5, one of
// 32768 or more error 6.
void DrawCircle(float centreX, float centreY, float radius, int colour);
// 4-connected fill from the point up to pixels of the colour itself; a start pixel
// already of that colour changes nothing.
void FloodFill(float x, float y, int colour);

}  // namespace pxm
