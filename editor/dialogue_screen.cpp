/*
 * Sets mode 0 first, then its text size and colours.
 */
#include "editor/dialogue_screen.h"

#include "services/screen.h"

namespace pxm {

void EnterDialogueScreen() {
  SetScreenMode(0);
  SetTextSize(80, 25);
  SetColour(7, 0);
}

}  // namespace pxm
