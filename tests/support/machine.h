// The emulated machine as at program start: mode 0, no display, an empty key
// buffer, no soft keys and no traps. Inline, because the fuzz targets, built
// without the tests, share it.
#pragma once

#include "services/display_backend.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/traps_testing.h"

namespace pxm::test {

inline void ResetMachine() {
  UseDisplay(nullptr);
  ResetTraps();
  ClearKeyBuffer();
  ShowSoftKeys(false);
  SetScreenMode(0);
}

}  // namespace pxm::test
