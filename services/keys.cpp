/*
 * Recognises function keys by their scan code.
 */
#include "services/keys.h"

namespace pxm {

int FunctionKeyNumber(const KeyPress& key) {
  // Without the extended flag, code 59 is the character ';', not F1.
  if (!key.extended || key.code < scan::kF1 || key.code > scan::kF10) return 0;
  return key.code - scan::kF1 + 1;
}

}  // namespace pxm
