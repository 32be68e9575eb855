// Forwards to tests/support/ for tests written before it; new tests include the
// headers there. To go once no test includes it.
#pragma once

#include "tests/run_program.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
