/*
 * Raises the overflow error when RoundToInteger's range test fails.
 */
#include "services/rounding.h"

#include "services/errors.h"

namespace pxm {

// Must never return, or RoundToInteger would cast even NaN to int.
void RaiseRoundingOverflow() { RaiseError(kOverflow); }

}  // namespace pxm
