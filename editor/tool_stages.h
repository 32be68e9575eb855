// The stage machine the line tool and the circle tool share. Each press of the
// tool's key takes it one stage on: it begins the figure with its fixed point at
// the cursor, then leaves the shaping for the moving of the whole figure, then
// records the figure and puts the tool away.
#pragma once

namespace pxm {

// One step of the tool whose stage variable is stage and whose toolMode value
// is tool: begin runs as the figure begins, record as it is recorded. Every step
// leaves the picture unsaved and the status line to be refreshed.
void AdvanceToolStage(float& stage, float tool, void (*begin)(), void (*record)());

}  // namespace pxm
