// Forwards to tests/support/ for tests written before it; new tests include the
// headers there. To go once no test includes it.
#pragma once

#include "display/key_script.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "display/snapshot.h"
#include "tests/support/display.h"
