// F3: the settings menu. Title, description and screen mode are edited in memory
// and reach the work file's header when the menu is left; save-as, the
// status-row blanking and the QuickMove step act at once.
#pragma once

namespace pxm {

// Shows the menu until Esc, then rewrites the header if a header item was used
// and always redraws the picture from the work file.
void SettingsMenu();

}  // namespace pxm
