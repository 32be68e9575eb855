// The colour keys: "+" and "-" step through the mode's colour numbers (0 to 15
// in mode 12, 1 to 256 in mode 13, wrapping around), "c" asks for a number.
#pragma once

namespace pxm {

enum class ColourStep { Up, Down };
void StepColour(ColourStep step);
// Asks for a colour number on row 23; a number outside the mode's range is not
// taken, and the bell sounds whenever the colour then differs from the entry.
void EnterColour();

}  // namespace pxm
