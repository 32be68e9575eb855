// The one way a test captures a runtime error: the code an operation raises.
#pragma once

#include "services/errors.h"

namespace pxm::test {

// The error code an operation raises, or 0 when it raises none.
template <typename Operation>
int ErrorOf(Operation&& operation) {
  try {
    operation();
  } catch (const RuntimeError& error) {
    return error.code();
  }
  return 0;
}

}  // namespace pxm::test
