// The test seam of the traps: a program arms its traps once and keeps them, but
// each test starts from none.
#pragma once

namespace pxm {

// Forgets all traps, handlers, pending presses and holds.
void ResetTraps();

}  // namespace pxm
