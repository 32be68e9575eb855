/*
 * Checks that RoundToInteger turns a float into an integer between -32768 and 32767, with ties
 * going to the even neighbour, and raises kOverflow for everything else. A table pins chosen edges
 * and the non-finite values, then a sweep compares a dense grid of inputs with std::nearbyint.
 */
#include "services/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/errors.h"
#include "tests/support/errors.h"

namespace pxm {
namespace {

using test::ErrorOf;

TEST(RoundToInteger, HalvesGoToTheEvenNeighbourWithinTheIntegerRange) {
  // Lies outside -32768 to 32767, so it cannot be mistaken for a result that a row really expects.
  constexpr int kError = 99999;
  struct Row {
    float value;
    int expected;  // kError: overflow
  } rows[] = {{0.0f, 0},
              {0.5f, 0},
              {1.5f, 2},
              {2.5f, 2},
              {3.5f, 4},
              {-2.5f, -2},
              {-3.5f, -4},
              {2.4999f, 2},
              {2.5001f, 3},
              {-0.4f, 0},
              {32767.0f, 32767},
              {32767.4f, 32767},
              {32767.5f, kError},
              {-32768.0f, -32768},
              {-32768.5f, -32768},
              {-32768.6f, kError},
              {40000.0f, kError},
              {std::numeric_limits<float>::infinity(), kError},
              {-std::numeric_limits<float>::infinity(), kError},
              {std::nanf(""), kError}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    if (row.expected == kError) {
      EXPECT_EQ(ErrorOf([&] { RoundToInteger(row.value); }), kOverflow);
    } else {
      EXPECT_EQ(RoundToInteger(row.value), row.expected);
    }
  }
}

// Every half and quarter step across the range and a little past it, against
// the C library's rounding in the default mode.
TEST(RoundToInteger, AgreesWithNearbyintOnEveryHalfAndQuarterStep) {
  for (int quarter = -4 * 32770; quarter <= 4 * 32770; ++quarter) {
    // Quarters of this size are exact in a float, so the sweep tests true ties and not values
    // already rounded by the conversion.
    const float value = static_cast<float>(quarter) / 4.0f;
    const double expected = std::nearbyint(static_cast<double>(value));
    // The range is judged after rounding: -32768.5 ties to the even -32768 and fits, while 32767.5
    // ties to 32768 and overflows.
    const bool inRange = expected >= -32768.0 && expected <= 32767.0;
    try {
      const int rounded = RoundToInteger(value);
      ASSERT_TRUE(inRange) << value;
      ASSERT_EQ(rounded, static_cast<int>(expected)) << value;
    } catch (const RuntimeError& error) {
      ASSERT_FALSE(inRange) << value;
      ASSERT_EQ(error.code(), kOverflow) << value;
    }
  }
}

}  // namespace
}  // namespace pxm
