// The number-field form. A value is shown with seven significant digits, and only
// the eighth digit of its exact decimal value decides the rounding: the digits
// further on never count, so the float nearest to 16.755085, which is
// 16.75508499145..., gives 16.75508 (printing eight digits first would have
// rounded it to 16.755085 and then up). The exact expansion comes
// from printf with enough precision to hold every digit a single-precision value
// has (glibc prints it exactly); it is cut after eight significant digits and
// rounded on the eighth. Whole numbers below ten million, the usual case, are
// written straight from their integer value.
//
// Reading takes the longest leading number of the field (sign, digits, point,
// fraction, E or D exponent) and converts it correctly rounded to single precision.
#include "picture/number_field.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/errors.h"

namespace pxm {
namespace {

constexpr int kSignificantDigits = 7;

void AppendWhole(std::string& out, std::uint32_t value) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// The magnitude of a finite value without sign place and trailing blank.
void AppendMagnitude(std::string& out, float magnitude) {
  if (magnitude < 1e7f && magnitude == std::trunc(magnitude)) {
    AppendWhole(out, static_cast<std::uint32_t>(magnitude));
    return;
  }
  // d.ddd...e+XX with every digit of the exact value (a float has at most 112
  // significant decimal digits).
  char exact[160];
  std::snprintf(exact, sizeof exact, "%.115e", static_cast<double>(magnitude));
  std::uint32_t eight = static_cast<std::uint32_t>(exact[0] - '0');
  for (int i = 2; i < 2 + kSignificantDigits; ++i) eight = eight * 10 + static_cast<std::uint32_t>(exact[i] - '0');
  int power = std::atoi(std::strchr(exact, 'e') + 1);

  std::uint32_t seven = eight / 10 + (eight % 10 >= 5 ? 1 : 0);
  if (seven == 10000000) {
    seven = 1000000;
    ++power;
  }
  // Trailing zeros go; e is the power of ten of the last digit kept.
  int count = kSignificantDigits;
  while (seven % 10 == 0) {
    seven /= 10;
    --count;
  }
  char digits[8];
  std::to_chars(digits, digits + sizeof digits, seven);
  int e = power - (count - 1);

  if (std::abs(e) <= 7 && count + e <= 7) {
    if (e >= 0) {
      out.append(digits, static_cast<std::size_t>(count));
      out.append(static_cast<std::size_t>(e), '0');
    } else if (count + e <= 0) {
      out.push_back('.');
      out.append(static_cast<std::size_t>(-(count + e)), '0');
      out.append(digits, static_cast<std::size_t>(count));
    } else {
      out.append(digits, static_cast<std::size_t>(count + e));
      out.push_back('.');
      out.append(digits + count + e, static_cast<std::size_t>(-e));
    }
    return;
  }
  out.push_back(digits[0]);
  if (count > 1) {
    out.push_back('.');
    out.append(digits + 1, static_cast<std::size_t>(count - 1));
  }
  out.push_back('E');
  out.push_back(power < 0 ? '-' : '+');
  int magnitudeOfPower = std::abs(power);
  if (magnitudeOfPower < 10) out.push_back('0');
  AppendWhole(out, static_cast<std::uint32_t>(magnitudeOfPower));
}

// Negative zero has no sign of its own in the field; infinities and NaN are no
// numbers a field can hold.
void AppendShown(std::string& out, float value) {
  if (!std::isfinite(value)) RaiseError(kOverflow);
  if (value < 0) out.push_back('-');
  AppendMagnitude(out, std::fabs(value));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string NumberField(float value) {
  std::string field;
  if (!(value < 0)) field.push_back(' ');
  AppendShown(field, value);
  field.push_back(' ');
  return field;
}

std::string ShownNumber(float value) {
  std::string shown;
  AppendShown(shown, value);
  return shown;
}

float ParseLeadingNumber(std::string_view field) {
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
  if (!anyDigit) return 0.0f;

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
  if (allZero) return negative ? -0.0f : 0.0f;
  firstPower += exponent;
  if (firstPower > 39) RaiseError(kOverflow);
  if (firstPower < -47) return negative ? -0.0f : 0.0f;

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
    if (firstPower > 0) RaiseError(kOverflow);
    value = 0.0f;
  } else if (result.ec != std::errc() || std::isinf(value)) {
    RaiseError(kOverflow);
  }
  return negative ? -value : value;
}

}  // namespace pxm
