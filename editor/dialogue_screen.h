// The text screen the editor's dialogues share: mode 0, 80 x 25, colour 7 on 0.
#pragma once

namespace pxm {

// Switches to the dialogue screen; the mode switch leaves it empty.
void EnterDialogueScreen();

}  // namespace pxm
