// Forwards to tests/support/ for tests written before it; new tests include the
// headers there. To go once no test includes it.
#pragma once

#include "tests/support/editor_session.h"
