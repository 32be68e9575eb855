// F3: the settings menu.
#pragma once

namespace pxm {

void SettingsMenu();

}  // namespace pxm
