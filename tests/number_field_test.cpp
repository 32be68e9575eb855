#include "picture/number_field.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "services/field_grammar.h"
#include "tests/support/errors.h"

namespace pxm {
namespace {

using test::ErrorOf;

struct FieldRow {
  float value;
  const char* field;
};

TEST(NumberFieldTest, WritesTheFieldForm) {
  const FieldRow rows[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {639.0f, " 639 "},
      {-5.0f, "-5 "},
      {2.5f, " 2.5 "},
      {0.5f, " .5 "},
      {-0.25f, "-.25 "},
      {0.05f, " .05 "},
      {3.14159265f, " 3.141593 "},
      {9999999.0f, " 9999999 "},
      {-9999999.0f, "-9999999 "},
      {10000000.0f, " 1E+07 "},
      {12345670.0f, " 1.234567E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {99999995.0f, " 9.999999E+07 "},
      {0.001234567f, " 1.234567E-03 "},
      {1e-7f, " .0000001 "},
      {-1e-7f, "-.0000001 "},
      {1e-6f, " .000001 "},
      {0.00000001f, " 1E-08 "},
      {0.1f, " .1 "},
      {0.3f, " .3 "},
      {-0.001f, "-.001 "},
      {0.9999999f, " .9999999 "},
      {123456.7f, " 123456.7 "},
      {100.0f, " 100 "},
      {1.5e-38f, " 1.5E-38 "},
      {3.4e38f, " 3.4E+38 "},
      {-3.4e38f, "-3.4E+38 "},
      {std::numeric_limits<float>::max(), " 3.402823E+38 "},
      {std::numeric_limits<float>::min(), " 1.175494E-38 "},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
      // An exact tie on the eighth digit rounds up, not to even.
      {1234568.5f, " 1234569 "},
      {1234567.5f, " 1234568 "},
      // The eighth digit is 4 followed by nines: it alone decides, so no carry
      // from the digits after it may round up.
      {16.755085f, " 16.75508 "},
      {6.6035285f, " 6.603528 "},
      // A carry through nines shortens the digits and moves the point.
      {9999999.5f, " 1E+07 "},
      {0.99999997f, " .9999999 "},
  };
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.value));
    EXPECT_EQ(NumberField(row.value), row.field);
  }
}

TEST(NumberFieldTest, ShownNumberHasNoSignPlaceOrBlank) {
  EXPECT_EQ(ShownNumber(639.0f), "639");
  EXPECT_EQ(ShownNumber(-3.0f), "-3");
  EXPECT_EQ(ShownNumber(0.5f), ".5");
  EXPECT_EQ(ShownNumber(-0.0f), "0");
  EXPECT_EQ(ShownNumber(1e7f), "1E+07");
}

TEST(NumberFieldTest, NoNumberIsNoField) {
  EXPECT_EQ(ErrorOf([] { NumberField(std::numeric_limits<float>::infinity()); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { NumberField(std::numeric_limits<float>::quiet_NaN()); }), kOverflow);
}

// The reference: the exact decimal digits of a float by long multiplication,
// then the field laid out digit place by digit place.
struct ExactDecimal {
  std::string digits;  // without leading zeros
  int lastPower = 0;   // power of ten of the last digit
};

ExactDecimal ExactDigits(float magnitude) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  std::uint32_t exponentBits = (bits >> 23) & 0xFF;
  std::uint64_t mantissa = bits & 0x7FFFFF;
  int binaryPower = -149;
  if (exponentBits != 0) {
    mantissa |= 0x800000;
    binaryPower = static_cast<int>(exponentBits) - 150;
  }
  // Little-endian base 10^9 limbs.
  std::vector<std::uint64_t> limbs{mantissa};
  auto multiply = [&limbs](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs) {
      std::uint64_t product = limb * factor + carry;
      limb = product % 1000000000;
      carry = product / 1000000000;
    }
    while (carry > 0) {
      limbs.push_back(carry % 1000000000);
      carry /= 1000000000;
    }
  };
  // m * 2^p for p >= 0; m * 2^p = m * 5^-p / 10^-p for p < 0.
  int lastPower = 0;
  if (binaryPower >= 0) {
    for (int i = 0; i < binaryPower; ++i) multiply(2);
  } else {
    for (int i = 0; i < -binaryPower; ++i) multiply(5);
    lastPower = binaryPower;
  }
  std::string digits;
  for (std::size_t i = limbs.size(); i-- > 0;) {
    char part[16];
    std::snprintf(part, sizeof part, i + 1 == limbs.size() ? "%llu" : "%09llu",
                  static_cast<unsigned long long>(limbs[i]));
    digits += part;
  }
  return {digits, lastPower};
}

std::string ReferenceField(float value) {
  if (value == 0) return " 0 ";
  ExactDecimal exact = ExactDigits(std::fabs(value));
  int firstPower = exact.lastPower + static_cast<int>(exact.digits.size()) - 1;
  std::string eight = (exact.digits + "00000000").substr(0, 8);
  // Round the first seven digits on the eighth, as a decimal string.
  std::string seven = eight.substr(0, 7);
  if (eight[7] >= '5') {
    int i = 6;
    while (i >= 0 && seven[i] == '9') seven[i--] = '0';
    if (i < 0) {
      seven = "1000000";
      ++firstPower;
    } else {
      ++seven[i];
    }
  }
  while (seven.size() > 1 && seven.back() == '0') seven.pop_back();
  int n = static_cast<int>(seven.size());
  int e = firstPower - n + 1;
  std::string body;
  if (std::abs(e) <= 7 && n + e <= 7) {
    // Every place from the highest (at least the ones) down to the lowest.
    int high = std::max(firstPower, 0);
    int low = std::min(e, 0);
    for (int place = high; place >= low; --place) {
      int index = firstPower - place;
      body += (index >= 0 && index < n) ? seven[index] : '0';
      if (place == 0 && low < 0) body += '.';
    }
    if (body.size() > 1 && body[0] == '0' && body[1] == '.') body.erase(0, 1);
    if (body.back() == '.') body.pop_back();
  } else {
    char exponent[24];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", firstPower < 0 ? '-' : '+', std::abs(firstPower));
    body = seven.substr(0, 1) + (n > 1 ? "." + seven.substr(1) : "") + exponent;
  }
  return (value < 0 ? "-" : " ") + body + " ";
}

// The reader takes the field after its sign place.
float ReadBack(const std::string& field) {
  return ParseLeadingNumber(std::string_view(field).substr(field[0] == ' ' ? 1 : 0));
}

// Checks the writer against the reference and that the field reads back to a
// value that writes the same field again.
void CheckAgainstReference(float value, int& failures) {
  if (failures > 20) return;
  std::string field = NumberField(value);
  std::string expected = ReferenceField(value);
  if (field != expected) {
    ADD_FAILURE() << std::hexfloat << value << ": got '" << field << "' expected '" << expected << "'";
    ++failures;
    return;
  }
  float back = ReadBack(field);
  // Over every float, only the fields 1E+28 and 1E-38 do not read back to
  // themselves: the float nearest to each lies so far below it that its own
  // eighth digit rounds down (to 9.999999E+27 and 9.999999E-39). That field
  // then reads back to itself.
  std::string_view magnitude = std::string_view(field).substr(1);
  if (magnitude == "1E+28 " || magnitude == "1E-38 ") {
    std::string again = NumberField(back);
    EXPECT_EQ(NumberField(ReadBack(again)), again) << field;
    return;
  }
  if (NumberField(back) != field) {
    ADD_FAILURE() << std::hexfloat << value << ": '" << field << "' reads back as " << back << ", written '"
                  << NumberField(back) << "'";
    ++failures;
  }
}

TEST(NumberFieldTest, MatchesExactReferenceOnBoundariesByUlp) {
  // Around every power of ten of the float range, and around the switch points
  // between plain and exponent form, every float within a thousand ulps.
  std::vector<float> centres;
  for (int power = -45; power <= 38; ++power)
    centres.push_back(std::strtof(("1e" + std::to_string(power)).c_str(), nullptr));
  for (float centre : {9999999.5f, 0.5f, 0.05f, 1234567.5f, 99999995.0f, 16777216.0f, std::numeric_limits<float>::min(),
                       std::numeric_limits<float>::max()}) {
    centres.push_back(centre);
  }
  int failures = 0;
  for (float centre : centres) {
    for (float sign : {1.0f, -1.0f}) {
      std::uint32_t bits = std::bit_cast<std::uint32_t>(centre);
      for (std::int64_t step = -1000; step <= 1000; ++step) {
        std::int64_t pattern = static_cast<std::int64_t>(bits) + step;
        if (pattern <= 0 || pattern >= 0x7F800000) continue;
        float value = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
        CheckAgainstReference(sign * value, failures);
      }
    }
  }
}

TEST(NumberFieldTest, MatchesExactReferenceOnSeededSweep) {
  // A fixed linear congruential sequence over all bit patterns; NaN and
  // infinities are passed over.
  std::uint64_t state = 20240601;
  int failures = 0;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    auto bits = static_cast<std::uint32_t>(state >> 32);
    if ((bits & 0x7F800000) == 0x7F800000) continue;
    CheckAgainstReference(std::bit_cast<float>(bits), failures);
  }
  // Every whole number's field below ten million is its plain digits.
  for (std::uint32_t whole = 0; whole < 10000000; whole += 997) {
    CheckAgainstReference(static_cast<float>(whole), failures);
  }
}

struct ParseRow {
  const char* text;
  float value;
};

TEST(NumberFieldTest, ReadsTheLeadingNumber) {
  const ParseRow rows[] = {
      {"12", 12.0f},
      {"-5", -5.0f},
      {"+5", 5.0f},
      {".5", 0.5f},
      {"-.25", -0.25f},
      {"5.", 5.0f},
      {"0005", 5.0f},
      {"1E+07", 1e7f},
      {"1.234567E-03", 1.234567e-3f},
      {"1.5D3", 1500.0f},
      {"2e2", 200.0f},
      {"1E", 1.0f},
      {"1E+", 1.0f},
      {"12abc", 12.0f},
      {"3.5.7", 3.5f},
      {"abc", 0.0f},
      {"", 0.0f},
      {"-", 0.0f},
      {".", 0.0f},
      {"E5", 0.0f},
      {"3.4028235E+38", std::numeric_limits<float>::max()},
      {"1E-50", 0.0f},
      {"1E-999999999999", 0.0f},
      {"0E+999", 0.0f},
      {"1.401298E-45", std::numeric_limits<float>::denorm_min()},
      {"16777217", 16777216.0f},
      {"123456789012", 123456789012.0f},
  };
  for (const ParseRow& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseLeadingNumber(row.text), row.value);
  }
  EXPECT_TRUE(std::signbit(ParseLeadingNumber("-0")));
}

TEST(NumberFieldTest, NumberTooLargeForSinglePrecisionIsOverflow) {
  for (const char* text :
       {"3.5E+38", "1E+39", "-1E+39", "1D999999999999", "1000000000000000000000000000000000000000"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorOf([text] { ParseLeadingNumber(text); }), kOverflow);
  }
}

}  // namespace
}  // namespace pxm
