// The function keys F1 to F7: their soft-key labels, their traps and the small
// commands that have no file of their own (status line on and off, quick save,
// QuickMove on and off). The help, the redraw and the settings menu live in
// their own files.
#pragma once

namespace pxm {

// Labels and arms F1 to F7, binds each to its command and shows the soft keys.
void BindFunctionKeys();
// The dialogue screens take F2 to F7 away and hide the soft-key line; F1 stays
// armed throughout.
void DisarmCommandKeys();
void ArmCommandKeys();

// F4: the status line on or off; the row is blanked either way.
void ToggleStatusLine();
// F5: copies the work file over the picture file, silently.
void QuickSave();
// F7: the arrow keys step by the QuickMove length or by 1.
void ToggleQuickMove();

}  // namespace pxm
