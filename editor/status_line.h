// The status line on text row 23 and the cursor marker: brought up to date
// between two key presses whenever a refresh was requested.
#pragma once

namespace pxm {

// Writes the status line (when it is on) and then draws the cursor marker, or
// the preview of the active tool.
void RefreshStatus();
// F6: with automatic blanking off, one refresh on a blanked row; otherwise
// nothing.
void CleanStatusRefresh();
// A refresh at the top of the next pass of the key loop, or at once on a
// blanked row when automatic blanking is off.
void RequestStatusRefresh();

// Blanks row 23 from column 1 across the width the status line is cleared in:
// 76 columns in mode 12, 38 in mode 13.
void BlankStatusRow();

}  // namespace pxm
