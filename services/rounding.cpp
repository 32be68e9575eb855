#include "services/rounding.h"

#include <cmath>

#include "services/errors.h"

namespace pxm {

int RoundToInteger(float value) {
  // std::nearbyint rounds half to even in the default rounding mode; the range
  // test runs on the rounded value, so -32768.5 (even: -32768) is still accepted
  // while 32767.5 (even: 32768) is not. NaN fails both comparisons.
  double rounded = std::nearbyint(static_cast<double>(value));
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) RaiseError(kOverflow);
  return static_cast<int>(rounded);
}

}  // namespace pxm
