// The numbers of the toolkit's text: a sign, digits, a decimal point with a
// fraction and an exponent introduced by E or D, converted correctly rounded to
// single precision. The picture files read the leading number of a field; a typed
// number entry must be one such number and nothing else.
#pragma once

#include <cstddef>
#include <string_view>

namespace pxm {

struct ScannedNumber {
  std::size_t length = 0;  // characters of the number; 0 when the text begins with none
  float value = 0;         // 0 when there is no number, or too small for single precision
  bool tooLarge = false;   // beyond what single precision holds
};

// Reads the number at the start of the text. An exponent counts only with at
// least one digit; "1E" is the number 1 followed by the letter.
ScannedNumber ScanNumber(std::string_view text);

}  // namespace pxm
