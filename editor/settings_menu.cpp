#include "editor/settings_menu.h"

namespace pxm {

// The menu comes with the dialogues; until then F3 does nothing.
void SettingsMenu() {}

}  // namespace pxm
