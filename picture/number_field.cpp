// The number-field form. A value is shown with seven significant digits, and only
// the eighth digit of its exact decimal value decides the rounding: the digits
// further on never count, so the float nearest to 16.755085, which is
// 16.75508499145..., gives 16.75508 (printing eight digits first would have
// rounded it to 16.755085 and then up). The exact expansion comes
// from printf with enough precision to hold every digit a single-precision value
// has (glibc prints it exactly); it is cut after eight significant digits and
// rounded on the eighth. Whole numbers below ten million, the usual case, are
// written straight from their integer value.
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

}  // namespace pxm
