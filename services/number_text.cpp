#include "services/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace pxm {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ScannedNumber ScanNumber(std::string_view field) {
  ScannedNumber number;
  std::size_t i = 0;
  const std::size_t size = field.size();
  bool negative = false;
  if (i < size && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  // Leading zeros carry no value; skipping them keeps the decimal exponent of
  // the first significant digit easy to find.
  const std::size_t digitsStart = i;
  while (i < size && field[i] == '0') ++i;
  std::size_t wholeStart = i;
  bool anyDigit = i > digitsStart;
  while (i < size && IsDigit(field[i])) ++i;
  std::size_t wholeEnd = i;
  std::size_t fractionStart = i;
  std::size_t fractionEnd = i;
  if (i < size && field[i] == '.') {
    fractionStart = ++i;
    while (i < size && IsDigit(field[i])) ++i;
    fractionEnd = i;
  }
  anyDigit = anyDigit || wholeEnd > wholeStart || fractionEnd > fractionStart;
  if (!anyDigit) return number;
  number.length = i;

  // An exponent counts only with at least one digit; it saturates far beyond any
  // float so a runaway exponent cannot wrap around.
  long long exponent = 0;
  if (i < size && (field[i] == 'E' || field[i] == 'e' || field[i] == 'D' || field[i] == 'd')) {
    std::size_t j = i + 1;
    bool exponentNegative = false;
    if (j < size && (field[j] == '+' || field[j] == '-')) {
      exponentNegative = field[j] == '-';
      ++j;
    }
    if (j < size && IsDigit(field[j])) {
      while (j < size && IsDigit(field[j])) {
        if (exponent < 1000000000) exponent = exponent * 10 + (field[j] - '0');
        ++j;
      }
      if (exponentNegative) exponent = -exponent;
      number.length = j;
    }
  }

  // Power of ten of the first significant digit, to tell an overflow from an
  // underflow when the conversion reports the value out of range.
  long long firstPower = 0;
  bool allZero = true;
  if (wholeEnd > wholeStart) {
    firstPower = static_cast<long long>(wholeEnd - wholeStart) - 1;
    allZero = false;
  } else {
    for (std::size_t k = fractionStart; k < fractionEnd; ++k) {
      if (field[k] != '0') {
        firstPower = -static_cast<long long>(k - fractionStart) - 1;
        allZero = false;
        break;
      }
    }
  }
  if (allZero) {
    number.value = negative ? -0.0f : 0.0f;
    return number;
  }
  firstPower += exponent;
  if (firstPower > 39) {
    number.tooLarge = true;
    return number;
  }
  if (firstPower < -47) {
    number.value = negative ? -0.0f : 0.0f;
    return number;
  }

  // The converter takes "digits[.digits]e<exp>", which is rebuilt here with the
  // exponent already checked to be small.
  // Short numbers, all that the programs write, are rebuilt on the stack.
  const std::size_t wholeCount = wholeEnd - wholeStart;
  const std::size_t fractionCount = fractionEnd - fractionStart;
  const std::size_t needed = wholeCount + fractionCount + 32;
  char local[96];
  std::string longText;
  char* text = local;
  if (needed > sizeof local) {
    longText.resize(needed);
    text = longText.data();
  }
  char* out = text;
  if (wholeCount > 0) {
    std::memcpy(out, field.data() + wholeStart, wholeCount);
    out += wholeCount;
  } else {
    *out++ = '0';
  }
  if (fractionCount > 0) {
    *out++ = '.';
    std::memcpy(out, field.data() + fractionStart, fractionCount);
    out += fractionCount;
  }
  *out++ = 'e';
  out = std::to_chars(out, text + needed, exponent).ptr;

  float value = 0.0f;
  auto result = std::from_chars(text, out, value);
  if (result.ec == std::errc::result_out_of_range) {
    if (firstPower > 0) number.tooLarge = true;
    value = 0.0f;
  } else if (result.ec != std::errc() || std::isinf(value)) {
    number.tooLarge = true;
  }
  number.value = negative ? -value : value;
  return number;
}

}  // namespace pxm
