#include "editor/colour_selection.h"

#include "editor/editor_state.h"
#include "services/keyboard.h"
#include "services/screen.h"

namespace pxm {

// In mode 13 the numbers run from 1 to 256, not 0 to 255: 256 draws as colour 0
// since only the low eight bits count. Other modes do not wrap.
void StepColour(ColourStep step) {
  if (step == ColourStep::Up) {
    editor.colour = editor.colour + 1;
    if (editor.screenMode == 13 && editor.colour > 256) editor.colour = 1;
    if (editor.screenMode == 12 && editor.colour > 15) editor.colour = 0;
  } else {
    editor.colour = editor.colour - 1;
    if (editor.screenMode == 13 && editor.colour < 1) editor.colour = 256;
    if (editor.screenMode == 12 && editor.colour < 0) editor.colour = 15;
  }
}

void EnterColour() {
  LocateText(23, 1);
  editor.colourEntry = ReadField("Farb-Nr.: ", QuestionMark::Without, FieldKind::Number).number;
  if (editor.screenMode == 12 && editor.colourEntry >= 0 && editor.colourEntry <= 15) {
    editor.colour = editor.colourEntry;
  }
  if (editor.screenMode == 13 && editor.colourEntry >= 1 && editor.colourEntry <= 256) {
    editor.colour = editor.colourEntry;
  }
  // The bell answers the difference, not the refusal: a colour left over from
  // another mode that is typed again is refused silently.
  if (editor.colour != editor.colourEntry) Beep();
}

}  // namespace pxm
