// The number-field form of single-precision values: a sign place (blank or "-"),
// the digits rounded to seven significant places, plain or with an exponent, and
// one trailing blank.
#pragma once

#include <string>

namespace pxm {

// The field as written, without the line end: 639 gives " 639 ", -0.25 "-.25 ".
std::string NumberField(float value);
// The form shown on screen, without the sign place and the trailing blank: 639
// gives "639", -3 "-3", 0.5 ".5".
std::string ShownNumber(float value);

}  // namespace pxm
