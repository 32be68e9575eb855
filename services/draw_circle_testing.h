// The test seam of the circle: a clipped circle walked either way, so a test
// can hold the walk over the steps that can show against the whole walk. The
// programs only ever take the visible arcs, through DrawCircle.
#pragma once

#include "services/draw_target.h"

namespace pxm {

// A circle (an ellipse when the radii differ) that reaches past the target,
// walked either over the steps that can show or whole, every pixel tested; the
// two must give the same pixels. True when a pixel was drawn.
enum class CircleWalk { VisibleArcs, Whole };
bool DrawClippedCircle(const DrawTarget& target, int centreX, int centreY, int radiusX, int radiusY, CircleWalk walk);

}  // namespace pxm
