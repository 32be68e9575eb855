// Pixels, lines, boxes, circles and the flood fill, checked pixel by pixel against
// small fixtures and against references written independently of the drawing code
// (nearest-pixel rules computed exactly, a plain breadth-first fill).
#include "services/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "services/draw_circle_testing.h"
#include "services/draw_target.h"
#include "services/errors.h"
#include "services/screen.h"
#include "tests/support/errors.h"

namespace pxm {
namespace {

using test::ErrorOf;
using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

// A PixelSet iterates in pair order, so the list runs column by column, from top to bottom within
// each. Up to limit pixels are printed in full; the first one beyond it becomes " ...", which
// keeps a failure on a large shape readable.
std::string Describe(const PixelSet& pixels, std::size_t limit = 12) {
  std::ostringstream out;
  std::size_t shown = 0;
  for (const Pixel& p : pixels) {
    if (shown++ == limit) {
      out << " ...";
      break;
    }
    out << " (" << p.first << "," << p.second << ")";
  }
  return out.str();
}

// Reports the pixels that are missing and those that are extra, not just "differ".
void ExpectSamePixels(const PixelSet& actual, const PixelSet& expected) {
  // Two set differences, one in each direction, so a pixel drawn in the wrong place shows up
  // twice: its proper place under missing and its actual place under extra.
  PixelSet missing, extra;
  for (const Pixel& p : expected)
    if (!actual.count(p)) missing.insert(p);
  for (const Pixel& p : actual)
    if (!expected.count(p)) extra.insert(p);
  // EXPECT lets the caller carry on after a mismatch. Loops over many shapes therefore test
  // HasFailure() themselves to stop after the first bad one.
  EXPECT_TRUE(missing.empty() && extra.empty()) << missing.size() << " missing:" << Describe(missing) << "\n"
                                                << extra.size() << " extra:" << Describe(extra);
}

// The pixels lie row by row with the mode's width as stride, so the same index means another point
// once the mode changes. There is no bounds check: x and y must lie on the current screen.
std::uint8_t PixelAt(int x, int y) { return ScreenPixels()[static_cast<std::size_t>(y) * CurrentGeometry().width + x]; }

// Every pixel that is not the background colour 0.
PixelSet DrawnPixels() {
  // What is found here is everything drawn since the screen was last all 0, so callers set the
  // mode again or clear before each shape. Something drawn in colour 0 cannot be seen this way.
  PixelSet result;
  const ModeGeometry& g = CurrentGeometry();
  const std::uint8_t* pixels = ScreenPixels().data();
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (pixels[static_cast<std::size_t>(y) * g.width + x] != 0) result.insert({x, y});
  return result;
}

// Clips against the mode that is current at the time of the call, so the screen mode must be set
// before the expected pixels are worked out.
PixelSet OnScreen(const PixelSet& pixels) {
  PixelSet result;
  const ModeGeometry& g = CurrentGeometry();
  for (const Pixel& p : pixels)
    if (p.first >= 0 && p.first < g.width && p.second >= 0 && p.second < g.height) result.insert(p);
  return result;
}

// Used in both directions: a positive shift places offsets around a centre, a negative one turns
// screen pixels back into offsets from the centre.
PixelSet Shifted(const PixelSet& pixels, int dx, int dy) {
  PixelSet result;
  for (const Pixel& p : pixels) result.insert({p.first + dx, p.second + dy});
  return result;
}

// The whole line on an unbounded grid: along the major axis (x when the extents
// are equal), from the end with the smaller major coordinate, the minor coordinate
// nearest to the ideal line, an exact half going to the starting end's side.
// With onScreenOnly, only the pixels on the current screen are kept.
PixelSet ReferenceLine(int x1, int y1, int x2, int y2, bool onScreenOnly = false) {
  const ModeGeometry& g = CurrentGeometry();
  // The comparison is strict, so a 45 degree line counts as shallow and is stepped along x.
  bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  // Exchanging x and y makes a steep line shallow, so the code below handles one case with x as
  // the major axis. The exchange is undone when the pixel is built.
  if (steep) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  // Both coordinates are exchanged together, so the line keeps its slope and a is never negative.
  // This is also what makes the result independent of the order in which the ends are given.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // The extents can reach 65535 when the ends lie at -32768 and 32767, and t * b then reaches
  // 4294836225, more than a 32-bit int holds. Hence the 64-bit arithmetic.
  const std::int64_t a = x2 - x1;
  const std::int64_t b = std::abs(y2 - y1);
  const int sign = y2 >= y1 ? 1 : -1;
  PixelSet result;
  for (std::int64_t t = 0; t <= a; ++t) {
    std::int64_t offset = 0;
    // With a equal to 0 both ends are the same point, because the major extent is the larger one.
    // The offset stays 0 and the division is avoided.
    if (a > 0) {
      // Ideal offset t*b/a; take k = floor or floor+1, whichever is nearer, ties to k.
      std::int64_t k = t * b / a;
      // For (20,20)-(24,22), a is 4 and b is 2. At t = 1, t * b is 2 and k is 0, so below and
      // above are both 2: a tie, which keeps row 20. At t = 2, k is 1 and below is 0, giving row
      // 21.
      std::int64_t below = t * b - k * a;        // distance to k, in units of 1/a
      std::int64_t above = (k + 1) * a - t * b;  // distance to k+1
      offset = above < below ? k + 1 : k;
    }
    int major = static_cast<int>(x1 + t);
    // The rounding was done on the size of the offset and the sign is applied afterwards, so an
    // exact half falls towards the starting end for rising and falling lines alike.
    int minor = static_cast<int>(y1 + sign * offset);
    Pixel pixel = steep ? Pixel{minor, major} : Pixel{major, minor};
    // Tested on the pixel after x and y are back in place, since the bounds belong to the screen's
    // axes and not to major and minor.
    if (onScreenOnly && (pixel.first < 0 || pixel.first >= g.width || pixel.second < 0 || pixel.second >= g.height))
      continue;
    result.insert(pixel);
  }
  return result;
}

// The circle of square pixels: for each column of the octant above the diagonal,
// the row nearest to the circle (never exactly half-way for integer radii),
// mirrored eight ways.
PixelSet ReferenceCircle(int cx, int cy, int r) {
  PixelSet result;
  for (int x = 0; x <= r; ++x) {
    // For r = 5 the columns 0, 1 and 2 give row 5, because the roots of 25, 24 and 21 all round to
    // 5. Column 3 gives 4, and column 4 gives 3, which ends the loop.
    int y = static_cast<int>(std::lround(std::sqrt(static_cast<double>(r) * r - static_cast<double>(x) * x)));
    // The row falls as the column grows, so once x passes y the remaining columns lie beyond the
    // diagonal and are covered by the mirrored points.
    if (x > y) break;
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        // The first insert mirrors the point across both axes, the second does the same with x and
        // y exchanged. Points on an axis or on the diagonal come up more than once, and the set
        // drops the repeats.
        result.insert({cx + sx * x, cy + sy * y});
        result.insert({cx + sx * y, cy + sy * x});
      }
  }
  return result;
}

// The order of the list and repeated pixels do not matter, since the result is a set.
PixelSet PixelsFromList(std::initializer_list<Pixel> list) { return PixelSet(list); }

// The screen is reached through free functions and outlives a single test, so the fixture object
// holds no state of its own. Selecting the mode in SetUp gives each test the same starting point,
// whatever the one before it left behind.
class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override { SetScreenMode(12); }
};

// --- errors and colours -------------------------------------------------------

TEST_F(DrawingTest, RefusedArgumentsRaiseTheirErrorCodes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* what;
    int mode;
    std::function<void()> call;
    int expectedCode;  // 0: no error
  };
  // The rows fix the order of the checks as well as the codes. Coordinates are rounded, halves to
  // even, before the range -32768 to 32767 is applied: -32768.5 becomes -32768 and passes, 32767.5
  // becomes 32768 and raises 6. A radius goes through the same range check before its sign is
  // looked at, so -40000 raises 6 while -1 raises 5.
  const Row rows[] = {
      {"point in mode 0", 0, [] { PlotPoint(1, 1, 7); }, 5},
      {"line in mode 0", 0, [] { DrawLine(1, 1, 5, 5, 7, LineShape::Line); }, 5},
      {"filled box in mode 0", 0, [] { DrawLine(1, 1, 5, 5, 7, LineShape::FilledBox); }, 5},
      {"circle in mode 0", 0, [] { DrawCircle(10, 10, 3, 7); }, 5},
      {"fill in mode 0", 0, [] { FloodFill(10, 10, 7); }, 5},
      {"point x 40000", 12, [] { PlotPoint(40000, 1, 7); }, 6},
      {"point y -32769", 12, [] { PlotPoint(1, -32769, 7); }, 6},
      {"point x NaN", 12, [nan] { PlotPoint(nan, 1, 7); }, 6},
      {"line x2 40000", 13, [] { DrawLine(0, 0, 40000, 0, 7, LineShape::Line); }, 6},
      {"box y1 -40000", 12, [] { DrawLine(0, -40000, 5, 5, 7, LineShape::Box); }, 6},
      {"circle centre x 40000", 12, [] { DrawCircle(40000, 0, 3, 7); }, 6},
      {"fill y 1e9", 12, [] { FloodFill(0, 1e9f, 7); }, 6},
      {"coordinates at the range ends", 12, [] { DrawLine(-32768, -32768, 32767, 32767, 7, LineShape::Line); }, 0},
      {"-32768.5 rounds to even -32768", 12, [] { PlotPoint(-32768.5f, 0, 7); }, 0},
      {"32767.5 rounds to even 32768", 12, [] { PlotPoint(32767.5f, 0, 7); }, 6},
      {"radius -1", 12, [] { DrawCircle(10, 10, -1, 7); }, 5},
      {"radius -1 in mode 13", 13, [] { DrawCircle(10, 10, -1, 7); }, 5},
      {"radius -0.6 rounds to -1", 12, [] { DrawCircle(10, 10, -0.6f, 7); }, 5},
      {"radius -0.4 rounds to 0", 12, [] { DrawCircle(10, 10, -0.4f, 7); }, 0},
      {"radius -0.5 rounds to 0", 12, [] { DrawCircle(10, 10, -0.5f, 7); }, 0},
      {"radius -40000 is out of range first", 12, [] { DrawCircle(10, 10, -40000, 7); }, 6},
      {"radius 32767", 12, [] { DrawCircle(10, 10, 32767, 7); }, 0},
      {"radius 32767 in mode 13", 13, [] { DrawCircle(10, 10, 32767, 7); }, 0},
      {"radius 32767.5 rounds to 32768", 12, [] { DrawCircle(10, 10, 32767.5f, 7); }, 6},
      {"radius 32768", 12, [] { DrawCircle(10, 10, 32768, 7); }, 6},
      {"radius NaN", 12, [nan] { DrawCircle(10, 10, nan, 7); }, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Done outside ErrorOf, so the code that is compared comes from the drawing call and not from
    // the change of mode.
    SetScreenMode(row.mode);
    EXPECT_EQ(ErrorOf(row.call), row.expectedCode);
  }
}

TEST_F(DrawingTest, ColoursCountByTheirLowBitsAndMode12DrawsAbove15As15) {
  struct Row {
    int mode;
    int colour;
    int drawn;
  };
  // The colour is first cut to its low eight bits, then mode 12 limits it to 15. So 257 becomes 1,
  // -1 becomes 255 and then 15, and 256 becomes 0 without reaching the limit. Mode 13 stops after
  // the first step: 300 - 256 = 44 and -2 becomes 254.
  const Row rows[] = {
      {12, 7, 7},   {12, 15, 15},  {12, 16, 15},  {12, 20, 15},  {12, 255, 15}, {12, 256, 0},
      {12, 257, 1}, {12, -1, 15},  {12, -256, 0}, {13, 15, 15},  {13, 16, 16},  {13, 255, 255},
      {13, 256, 0}, {13, 300, 44}, {13, -1, 255}, {13, -2, 254},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "mode " << row.mode << " colour " << row.colour);
    SetScreenMode(row.mode);
    // The five shapes stand side by side without touching: columns 1, 3 to 5, 7 to 8, 10 to 11,
    // and 13 to 15 for the circle. Each pixel read below therefore belongs to one operation.
    PlotPoint(1, 1, row.colour);
    DrawLine(3, 1, 5, 1, row.colour, LineShape::Line);
    DrawLine(7, 1, 8, 2, row.colour, LineShape::Box);
    DrawLine(10, 1, 11, 2, row.colour, LineShape::FilledBox);
    DrawCircle(14, 2, 1, row.colour);
    EXPECT_EQ(PixelAt(1, 1), row.drawn) << "point";
    EXPECT_EQ(PixelAt(4, 1), row.drawn) << "line";
    EXPECT_EQ(PixelAt(8, 2), row.drawn) << "box";
    EXPECT_EQ(PixelAt(11, 2), row.drawn) << "filled box";
    EXPECT_EQ(PixelAt(15, 2), row.drawn) << "circle";
  }
}

TEST_F(DrawingTest, EachOperationThatDrawsCountsAsOneScreenChange) {
  struct Row {
    const char* what;
    std::function<void()> call;
    std::uint64_t changes;
  };
  // The count does not depend on how many pixels a call touches: a filled screen counts 1, like a
  // single point. A call that leaves no pixel on the screen counts 0, as with the box outline
  // whose four sides run just outside the 640x480 area.
  const Row rows[] = {
      {"point", [] { PlotPoint(5, 5, 3); }, 1},
      {"point off screen", [] { PlotPoint(-1, 5, 3); }, 0},
      {"long line", [] { DrawLine(0, 0, 639, 479, 3, LineShape::Line); }, 1},
      {"line off screen", [] { DrawLine(-50, -1, 700, -1, 3, LineShape::Line); }, 0},
      {"filled box", [] { DrawLine(0, 0, 639, 479, 3, LineShape::FilledBox); }, 1},
      {"box around the screen", [] { DrawLine(-1, -1, 640, 480, 3, LineShape::Box); }, 0},
      {"circle", [] { DrawCircle(100, 100, 50, 3); }, 1},
      {"circle beyond the screen", [] { DrawCircle(-100, 100, 50, 3); }, 0},
      {"fill of the whole screen", [] { FloodFill(5, 5, 3); }, 1},
      {"fill off screen", [] { FloodFill(5, 480, 3); }, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetScreenMode(12);
    // Read after the mode is set, so that whatever the mode change does to the counter stays out
    // of the difference.
    std::uint64_t before = ScreenVersion();
    row.call();
    EXPECT_EQ(ScreenVersion() - before, row.changes);
  }
}

// --- points, lines and boxes --------------------------------------------------

TEST_F(DrawingTest, PointsAreClippedToTheScreen) {
  struct Row {
    int mode;
    float x, y;
    bool visible;
  };
  const Row rows[] = {
      {12, 0, 0, true},   {12, 639, 479, true}, {12, -1, 0, false},  {12, 640, 0, false}, {12, 0, 480, false},
      {12, 0, -1, false}, {13, 319, 199, true}, {13, 320, 5, false}, {13, 5, 200, false}, {12, 2.5f, 3.5f, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "mode " << row.mode << " at " << row.x << "," << row.y);
    SetScreenMode(row.mode);
    PlotPoint(row.x, row.y, 9);
    PixelSet expected;
    // nearbyint rounds halves to even in the default rounding mode, as the drawing code must. The
    // point 2.5,3.5 is therefore expected at 2,4, where rounding halves up would give 3,4.
    if (row.visible)
      expected.insert({static_cast<int>(std::nearbyint(row.x)), static_cast<int>(std::nearbyint(row.y))});
    ExpectSamePixels(DrawnPixels(), expected);
  }
}

TEST_F(DrawingTest, LinesInEveryOctantGiveTheSamePixelsInEitherOrder) {
  struct Row {
    const char* what;
    int x1, y1, x2, y2;
    PixelSet expected;
  };
  // The first eight rows take one line per octant, all with extents 5 and 2. The others are the
  // cases where a stepping loop changes its behaviour: no minor extent, equal extents, no length
  // at all, and extents 4 and 2, where every other step falls on an exact half.
  const Row rows[] = {
      {"east, shallow down", 20, 20, 25, 22,
       PixelsFromList({{20, 20}, {21, 20}, {22, 21}, {23, 21}, {24, 22}, {25, 22}})},
      {"east, shallow up", 20, 20, 25, 18,
       PixelsFromList({{20, 20}, {21, 20}, {22, 19}, {23, 19}, {24, 18}, {25, 18}})},
      {"west, shallow down", 20, 20, 15, 22,
       PixelsFromList({{20, 20}, {19, 20}, {18, 21}, {17, 21}, {16, 22}, {15, 22}})},
      {"west, shallow up", 20, 20, 15, 18,
       PixelsFromList({{20, 20}, {19, 20}, {18, 19}, {17, 19}, {16, 18}, {15, 18}})},
      {"south, steep right", 20, 20, 22, 25,
       PixelsFromList({{20, 20}, {20, 21}, {21, 22}, {21, 23}, {22, 24}, {22, 25}})},
      {"south, steep left", 20, 20, 18, 25,
       PixelsFromList({{20, 20}, {20, 21}, {19, 22}, {19, 23}, {18, 24}, {18, 25}})},
      {"north, steep right", 20, 20, 22, 15,
       PixelsFromList({{20, 20}, {20, 19}, {21, 18}, {21, 17}, {22, 16}, {22, 15}})},
      {"north, steep left", 20, 20, 18, 15,
       PixelsFromList({{20, 20}, {20, 19}, {19, 18}, {19, 17}, {18, 16}, {18, 15}})},
      {"horizontal", 23, 7, 20, 7, PixelsFromList({{20, 7}, {21, 7}, {22, 7}, {23, 7}})},
      {"vertical", 7, 23, 7, 20, PixelsFromList({{7, 20}, {7, 21}, {7, 22}, {7, 23}})},
      {"diagonal", 20, 20, 17, 23, PixelsFromList({{20, 20}, {19, 21}, {18, 22}, {17, 23}})},
      {"single point", 9, 9, 9, 9, PixelsFromList({{9, 9}})},
      // Exact halves go to the side of the left end (shallow) or the upper end (steep).
      {"shallow with halves", 24, 22, 20, 20, PixelsFromList({{20, 20}, {21, 20}, {22, 21}, {23, 21}, {24, 22}})},
      {"shallow with halves, rising", 20, 22, 24, 20,
       PixelsFromList({{20, 22}, {21, 22}, {22, 21}, {23, 21}, {24, 20}})},
      {"steep with halves", 22, 24, 20, 20, PixelsFromList({{20, 20}, {20, 21}, {21, 22}, {21, 23}, {22, 24}})},
      {"steep with halves, leaning left", 20, 24, 22, 20,
       PixelsFromList({{22, 20}, {22, 21}, {21, 22}, {21, 23}, {20, 24}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetScreenMode(12);
    DrawLine(static_cast<float>(row.x1), static_cast<float>(row.y1), static_cast<float>(row.x2),
             static_cast<float>(row.y2), 5, LineShape::Line);
    ExpectSamePixels(DrawnPixels(), row.expected);
    // Setting the mode again empties the screen. Without it the pixels of the first direction
    // would remain and hide any that the reversed line leaves out.
    SetScreenMode(12);
    DrawLine(static_cast<float>(row.x2), static_cast<float>(row.y2), static_cast<float>(row.x1),
             static_cast<float>(row.y1), 5, LineShape::Line);
    ExpectSamePixels(DrawnPixels(), row.expected);
  }
}

TEST_F(DrawingTest, EveryShortLineMatchesTheNearestPixelReference) {
  // All lines between two points of a 9x9 grid, in mode 13 to keep the screen small.
  SetScreenMode(13);
  // The offset keeps the grid well inside the 320x200 screen, so clipping plays no part here and
  // the reference can be used whole.
  const int base = 50;
  for (int x1 = 0; x1 < 9; ++x1)
    for (int y1 = 0; y1 < 9; ++y1)
      for (int x2 = 0; x2 < 9; ++x2)
        for (int y2 = 0; y2 < 9; ++y2) {
          SCOPED_TRACE(::testing::Message() << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")");
          ClearScreen();
          DrawLine(static_cast<float>(base + x1), static_cast<float>(base + y1), static_cast<float>(base + x2),
                   static_cast<float>(base + y2), 1, LineShape::Line);
          PixelSet drawn;
          // Pixels are read back relative to base, because the reference line is worked out in
          // grid coordinates from 0 to 8.
          for (int y = base; y < base + 9; ++y)
            for (int x = base; x < base + 9; ++x)
              if (PixelAt(x, y) != 0) drawn.insert({x - base, y - base});
          ExpectSamePixels(drawn, ReferenceLine(x1, y1, x2, y2));
          // The loops cover 9 * 9 * 9 * 9 = 6561 lines; stopping at the first bad one keeps a
          // single mistake from producing thousands of reports.
          if (HasFailure()) return;
        }
}

TEST_F(DrawingTest, ClippedLinesAreTheVisiblePartOfTheWholeLine) {
  struct Line {
    int x1, y1, x2, y2;
  };
  // Several of these show little or nothing, which is where clipping goes wrong most easily. From
  // (-1000,479) to (2000,481) the ideal row at x = 0 is 479.67, which rounds to 480, so the screen
  // stays empty. From (638,-30000) to (641,30000) the column at y = 0 is exactly 639.5 and the tie
  // keeps 639; one row further down it is already 640. Only pixel (639,0) is visible.
  std::vector<Line> lines = {
      {-32768, -32768, 32767, 32767},
      {32767, -32768, -32768, 32767},
      {-32768, 100, 32767, 300},
      {-32768, 479, 32767, 0},
      {300, -32768, 310, 32767},
      {-5, -5, 5, 5},
      {-1, 0, 640, 0},
      {639, -1, 639, 480},
      {-100, 200, 100, -200},
      {-32768, -32768, -32768, 32767},
      {700, 0, 800, 479},
      {0, 480, 639, 600},
      {-32768, 32767, 32767, -32768},
      {-1000, 479, 2000, 481},
      {638, -30000, 641, 30000},
  };
  // Further lines from a fixed seed, some reaching far, some near the screen.
  std::mt19937 random(20240611);
  // Both ends of the range are included. The C++ standard fixes the numbers that mt19937 yields
  // but not how the library's distributions use them, so taking the remainder gives the same lines
  // on every platform.
  auto pick = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<std::uint32_t>(high - low + 1));
  };
  for (int i = 0; i < 300; ++i) {
    int reach = i % 3 == 0 ? 32767 : 1200;
    // Inside braces the calls to pick run from left to right, which keeps the sequence fixed. The
    // first end may lie far away, while the second lies at most some 200 pixels outside the
    // screen.
    lines.push_back({pick(-reach, reach), pick(-reach, reach), pick(-200, 840), pick(-200, 680)});
  }
  for (const Line& line : lines) {
    SCOPED_TRACE(::testing::Message() << "(" << line.x1 << "," << line.y1 << ")-(" << line.x2 << "," << line.y2 << ")");
    SetScreenMode(12);
    DrawLine(static_cast<float>(line.x1), static_cast<float>(line.y1), static_cast<float>(line.x2),
             static_cast<float>(line.y2), 14, LineShape::Line);
    // The reference walks the whole line and drops what is off screen. A clipper that starts its
    // stepping again at the screen edge, with a slightly different slope or rounding, would differ
    // from it.
    ExpectSamePixels(DrawnPixels(), ReferenceLine(line.x1, line.y1, line.x2, line.y2, true));
    if (HasFailure()) return;
  }
}

TEST_F(DrawingTest, BoxesIncludeBothCornersInAnyOrder) {
  struct Row {
    const char* what;
    LineShape shape;
    int left, top, right, bottom;
    PixelSet expected;
  };
  // Flat and single-pixel boxes are listed because their opposite sides coincide. The outline past
  // the top left shows that sides outside the screen are left out and not moved to its edge: of
  // the box from -10,-10 to 2,3 only column 2 and row 3 appear.
  const Row rows[] = {
      {"outline", LineShape::Box, 3, 2, 6, 4,
       PixelsFromList({{3, 2}, {4, 2}, {5, 2}, {6, 2}, {3, 3}, {6, 3}, {3, 4}, {4, 4}, {5, 4}, {6, 4}})},
      {"filled", LineShape::FilledBox, 3, 2, 6, 4,
       PixelsFromList(
           {{3, 2}, {4, 2}, {5, 2}, {6, 2}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {3, 4}, {4, 4}, {5, 4}, {6, 4}})},
      {"outline two rows high", LineShape::Box, 3, 2, 5, 3,
       PixelsFromList({{3, 2}, {4, 2}, {5, 2}, {3, 3}, {4, 3}, {5, 3}})},
      {"outline one row", LineShape::Box, 3, 7, 6, 7, PixelsFromList({{3, 7}, {4, 7}, {5, 7}, {6, 7}})},
      {"outline one column", LineShape::Box, 9, 1, 9, 4, PixelsFromList({{9, 1}, {9, 2}, {9, 3}, {9, 4}})},
      {"outline one pixel", LineShape::Box, 5, 5, 5, 5, PixelsFromList({{5, 5}})},
      {"filled one pixel", LineShape::FilledBox, 5, 5, 5, 5, PixelsFromList({{5, 5}})},
      {"outline past the top left", LineShape::Box, -10, -10, 2, 3,
       PixelsFromList({{2, 0}, {2, 1}, {2, 2}, {0, 3}, {1, 3}, {2, 3}})},
      {"filled past the bottom right", LineShape::FilledBox, 637, 478, 700, 900,
       PixelsFromList({{637, 478}, {638, 478}, {639, 478}, {637, 479}, {638, 479}, {639, 479}})},
      {"outline around the screen", LineShape::Box, -1, -1, 640, 480, PixelSet{}},
  };
  for (const Row& row : rows) {
    // The two diagonals of the box, each taken in both directions, cover the four ways of naming
    // it by opposite corners.
    const int corners[4][4] = {{row.left, row.top, row.right, row.bottom},
                               {row.right, row.bottom, row.left, row.top},
                               {row.left, row.bottom, row.right, row.top},
                               {row.right, row.top, row.left, row.bottom}};
    for (const auto& c : corners) {
      SCOPED_TRACE(::testing::Message() << row.what << " from (" << c[0] << "," << c[1] << ") to (" << c[2] << ","
                                        << c[3] << ")");
      SetScreenMode(12);
      DrawLine(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), static_cast<float>(c[3]),
               6, row.shape);
      ExpectSamePixels(DrawnPixels(), row.expected);
    }
  }
}

TEST_F(DrawingTest, AFilledBoxOverTheWholeRangeFillsExactlyTheScreen) {
  for (int mode : {12, 13}) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    SetScreenMode(mode);
    // The corners come in reverse order and span 65536 columns and rows, so the box has to be both
    // sorted and clipped before it is filled.
    DrawLine(32767, 32767, -32768, -32768, 11, LineShape::FilledBox);
    std::size_t wrong = 0;
    // The comparison adds 1 for each pixel that differs, which gives one count to check instead of
    // a separate expectation per pixel.
    for (std::uint8_t pixel : ScreenPixels()) wrong += pixel != 11;
    EXPECT_EQ(wrong, 0u);
  }
}

// --- circles -------------------------------------------------------------------

TEST_F(DrawingTest, SmallCirclesHaveTheirExactPixels) {
  struct Row {
    float radius;
    PixelSet offsets;
  };
  // A radius of 0 is a single pixel at the centre, and 0.4 rounds to the same. Radius 5 is large
  // enough to show the straight runs on the axes, five pixels long, as well as the steps between
  // them.
  const Row rows[] = {
      {0, PixelsFromList({{0, 0}})},
      {0.4f, PixelsFromList({{0, 0}})},
      {1, PixelsFromList({{0, 1}, {1, 0}, {0, -1}, {-1, 0}})},
      {5,
       PixelsFromList({{0, 5},   {1, 5},  {2, 5},  {3, 4},  {4, 3},  {5, 2},   {5, 1},   {5, 0},   {5, -1},  {5, -2},
                       {4, -3},  {3, -4}, {2, -5}, {1, -5}, {0, -5}, {-1, -5}, {-2, -5}, {-3, -4}, {-4, -3}, {-5, -2},
                       {-5, -1}, {-5, 0}, {-5, 1}, {-5, 2}, {-4, 3}, {-3, 4},  {-2, 5},  {-1, 5}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "radius " << row.radius);
    SetScreenMode(12);
    DrawCircle(100, 50, row.radius, 12);
    ExpectSamePixels(DrawnPixels(), Shifted(row.offsets, 100, 50));
  }
}

TEST_F(DrawingTest, Mode12CirclesMatchTheNearestPixelReference) {
  // The largest radius, 230, reaches from row 10 to row 470 around centre row 240, so no circle
  // touches an edge and the reference needs no clipping.
  for (int radius = 0; radius <= 230; ++radius) {
    SCOPED_TRACE(::testing::Message() << "radius " << radius);
    SetScreenMode(12);
    DrawCircle(320, 240, static_cast<float>(radius), 10);
    ExpectSamePixels(DrawnPixels(), ReferenceCircle(320, 240, radius));
    if (HasFailure()) return;
  }
}

TEST_F(DrawingTest, ClippedCirclesAreTheVisiblePartOfTheWholeCircle) {
  struct Row {
    int cx, cy, radius;
  };
  // Radius 400 around 320,240 shows a single pixel, (0,0): the offset of 320 and 240 is exactly
  // 400 long, and the rest of the outline falls outside. Radius 61 around 700 just reaches the
  // last column, 700 - 61 = 639. Radius 32467 around row 32767 has its top in row 300. Radius
  // 32767 around 0,0 shows nothing.
  const Row rows[] = {
      {5, 5, 30},      {630, 470, 50}, {320, -100, 150},           {-20, 240, 40},
      {320, 240, 400}, {0, 0, 32767},  {-32768, 240, 32767 - 100}, {320, 32767, 32767 - 300},
      {700, 240, 61},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "centre " << row.cx << "," << row.cy << " radius " << row.radius);
    SetScreenMode(12);
    DrawCircle(static_cast<float>(row.cx), static_cast<float>(row.cy), static_cast<float>(row.radius), 13);
    ExpectSamePixels(DrawnPixels(), OnScreen(ReferenceCircle(row.cx, row.cy, row.radius)));
  }
}

// A clipped circle is walked only over the steps that can show; it must give
// exactly the pixels of the whole walk, on seeded circles and ellipses of every
// size around, across and far beyond a screen of each mode's size.
TEST_F(DrawingTest, VisibleArcWalkMatchesTheWholeWalk) {
  std::mt19937 random(19950315);
  for (int width : {640, 320}) {
    const int height = width == 640 ? 480 : 200;
    // Both walks draw into plain buffers through DrawTarget, so this test needs no mode change and
    // leaves the real screen alone.
    std::vector<std::uint8_t> visible(static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> whole(visible.size());
    for (int i = 0; i < 3000; ++i) {
      // Radii spread over every scale up to the largest; centres from far off to on screen.
      const int radiusX = std::min(32767, static_cast<int>(std::exp2(std::uniform_real_distribution<>(0, 15)(random))));
      const bool ellipse = i % 2 == 1;
      // Integer division drops the fraction, so 9 gives 7 here, though a mode 13 circle of radius
      // 9 is 8 high. That does not matter, since both walks get the same pair. Radius 1 gives 0,
      // which brings in completely flat ellipses too.
      const int radiusY = ellipse ? radiusX * 5 / 6 : radiusX;
      // Every third circle lies near the screen, where most of its arcs cross an edge.
      const int reach = i % 3 == 0 ? radiusX : std::min(32767, radiusX + width);
      // The centre may lie as far outside the screen as the radius reaches, limited to the
      // coordinate range that drawing accepts, -32768 to 32767.
      const int cx = std::uniform_int_distribution<>(std::max(-32768, -reach), std::min(32767, width + reach))(random);
      const int cy = std::uniform_int_distribution<>(std::max(-32768, -reach), std::min(32767, height + reach))(random);
      std::fill(visible.begin(), visible.end(), 0);
      std::fill(whole.begin(), whole.end(), 0);
      const bool drewVisible = DrawClippedCircle(DrawTarget{visible.data(), width, height, 9}, cx, cy, radiusX, radiusY,
                                                 CircleWalk::VisibleArcs);
      const bool drewWhole =
          DrawClippedCircle(DrawTarget{whole.data(), width, height, 9}, cx, cy, radiusX, radiusY, CircleWalk::Whole);
      // The return values have to agree as well as the pixels. ASSERT leaves the test at the first
      // difference, and the message carries the centre and radii needed to repeat that case.
      ASSERT_EQ(drewVisible, drewWhole) << "centre " << cx << "," << cy << " radii " << radiusX << "," << radiusY;
      ASSERT_TRUE(visible == whole) << "centre " << cx << "," << cy << " radii " << radiusX << "," << radiusY << " on "
                                    << width << "x" << height;
    }
  }
}

TEST_F(DrawingTest, Mode13CirclesAreEllipsesFiveSixthsAsHigh) {
  struct Row {
    int radius;
    int verticalRadius;  // 5/6 of the radius, halves to even
  };
  // The halves are the telling rows: 3 gives 2.5 and becomes 2, 9 gives 7.5 and becomes 8, 15
  // gives 12.5 and becomes 12, 21 gives 17.5 and becomes 18. Rounding halves up would fail on 3
  // and 15, rounding them down on 9 and 21.
  const Row rows[] = {{0, 0}, {1, 1},   {2, 2},   {3, 2},   {4, 3},   {6, 5},
                      {9, 8}, {12, 10}, {15, 12}, {21, 18}, {60, 50}, {90, 75}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "radius " << row.radius);
    SetScreenMode(13);
    DrawCircle(160, 100, static_cast<float>(row.radius), 40);
    // The starting values lie outside the screen on the wrong side, so the first pixel replaces
    // all four. If nothing was drawn they remain, and the checks below fail.
    int left = 1000, right = -1000, top = 1000, bottom = -1000;
    for (const Pixel& p : DrawnPixels()) {
      left = std::min(left, p.first);
      right = std::max(right, p.first);
      top = std::min(top, p.second);
      bottom = std::max(bottom, p.second);
    }
    EXPECT_EQ(left, 160 - row.radius);
    EXPECT_EQ(right, 160 + row.radius);
    EXPECT_EQ(top, 100 - row.verticalRadius);
    EXPECT_EQ(bottom, 100 + row.verticalRadius);
  }
}

TEST_F(DrawingTest, Mode13CircleOfRadius6HasItsExactPixels) {
  // Thirteen columns by eleven rows: radius 6 to each side, and 5 above and below, as 6 * 5 / 6 =
  // 5. The centre is at column 6, row 5 of the picture, which is what the offsets below subtract.
  const char* const picture[] = {
      "....#####....", "..##.....##..", ".#.........#.", ".#.........#.", "#...........#", "#...........#",
      "#...........#", ".#.........#.", ".#.........#.", "..##.....##..", "....#####....",
  };
  PixelSet expected;
  for (int row = 0; row < 11; ++row)
    for (int column = 0; column < 13; ++column)
      if (picture[row][column] == '#') expected.insert({100 - 6 + column, 50 - 5 + row});
  SetScreenMode(13);
  DrawCircle(100, 50, 6, 77);
  ExpectSamePixels(DrawnPixels(), expected);
}

TEST_F(DrawingTest, Mode13EllipsesFollowTheIdealCurveWithoutGaps) {
  for (int rx = 1; rx <= 90; ++rx) {
    SCOPED_TRACE(::testing::Message() << "radius " << rx);
    SetScreenMode(13);
    DrawCircle(160, 100, static_cast<float>(rx), 40);
    PixelSet offsets = Shifted(DrawnPixels(), -160, -100);
    // The vertical radius is measured from the drawing and not computed, so this test judges the
    // shape of the curve alone. Whether the height is right is settled by the test with the table
    // of vertical radii.
    int ry = 0;
    for (const Pixel& p : offsets) ry = std::max(ry, std::abs(p.second));
    std::set<int> columns, rows;
    for (const auto& [dx, dy] : offsets) {
      // Four-fold symmetry.
      for (Pixel mirror : {Pixel{-dx, dy}, Pixel{dx, -dy}, Pixel{-dx, -dy}})
        EXPECT_TRUE(offsets.count(mirror)) << "(" << dx << "," << dy << ") without its mirror image";
      // Within half a pixel of the ideal ellipse along x or along y.
      const double ax = std::abs(dx), ay = std::abs(dy);
      // Outside the ellipse's extent the root would be taken of a negative number, so that
      // direction gets a huge distance and the other one decides.
      double alongY = ax <= rx ? std::abs(ay - ry * std::sqrt(1 - ax * ax / (rx * rx))) : 1e9;
      double alongX = ay <= ry ? std::abs(ax - rx * std::sqrt(1 - ay * ay / (ry * ry))) : 1e9;
      // The smaller distance counts because a flat stretch is accurate along y and a steep one
      // along x. At the far left or right one step in x moves the ideal curve by several rows. The
      // 1e-9 leaves room for floating-point rounding.
      EXPECT_LE(std::min(alongX, alongY), 0.5 + 1e-9) << "(" << dx << "," << dy << ") off the curve";
      columns.insert(dx);
      rows.insert(dy);
    }
    // Both radii plus the centre make 2 * rx + 1 columns, 13 for a radius of 6. A smaller count
    // means a gap, a larger one a pixel beyond the radius.
    EXPECT_EQ(columns.size(), static_cast<std::size_t>(2 * rx + 1)) << "a column without a pixel";
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(2 * ry + 1)) << "a row without a pixel";
    // One closed curve: every pixel reachable from any other through 8-neighbours.
    PixelSet reached{*offsets.begin()};
    std::vector<Pixel> todo{*offsets.begin()};
    while (!todo.empty()) {
      Pixel p = todo.back();
      todo.pop_back();
      for (int ny = -1; ny <= 1; ++ny)
        for (int nx = -1; nx <= 1; ++nx) {
          Pixel q{p.first + nx, p.second + ny};
          if (offsets.count(q) && reached.insert(q).second) todo.push_back(q);
        }
    }
    EXPECT_EQ(reached.size(), offsets.size()) << "the outline falls apart";
    if (HasFailure()) return;
  }
}

TEST_F(DrawingTest, ClippedEllipsesAreTheVisiblePartOfTheWholeEllipse) {
  SetScreenMode(13);
  DrawCircle(160, 100, 70, 33);
  // The expected shape comes from the drawing code itself, drawn where it fits entirely: 70 to
  // each side and 58 up and down around 160,100. This test is therefore about clipping alone; the
  // shape is checked by the mode 13 tests above.
  const PixelSet whole = Shifted(DrawnPixels(), -160, -100);
  struct Row {
    int cx, cy;
  };
  for (Row row : {Row{10, 10}, Row{300, 190}, Row{160, -50}, Row{-60, 100}}) {
    SCOPED_TRACE(::testing::Message() << "centre " << row.cx << "," << row.cy);
    SetScreenMode(13);
    DrawCircle(static_cast<float>(row.cx), static_cast<float>(row.cy), 70, 33);
    ExpectSamePixels(DrawnPixels(), OnScreen(Shifted(whole, row.cx, row.cy)));
  }
}

// --- flood fill -------------------------------------------------------------------

// The fill as a plain breadth-first search over 4-neighbours, on a copy.
std::vector<std::uint8_t> ReferenceFill(int x, int y, std::uint8_t colour) {
  // The screen itself is not touched, so this has to be called before the real fill. The colour is
  // compared with stored pixels and must be the value as drawn, not one such as 260 that the
  // drawing code would first reduce.
  const ModeGeometry& g = CurrentGeometry();
  std::vector<std::uint8_t> pixels(ScreenPixels().begin(), ScreenPixels().end());
  auto at = [&](int px, int py) -> std::uint8_t& { return pixels[static_cast<std::size_t>(py) * g.width + px]; };
  // The fill colour is also the border colour. A start that already has it lies on a border and
  // nothing changes, just as for a start off the screen.
  if (x < 0 || x >= g.width || y < 0 || y >= g.height || at(x, y) == colour) return pixels;
  std::deque<Pixel> queue{{x, y}};
  // Pixels are coloured when they enter the queue, not when they leave it. Otherwise a pixel with
  // several coloured neighbours would be queued several times.
  at(x, y) = colour;
  while (!queue.empty()) {
    auto [px, py] = queue.front();
    queue.pop_front();
    for (Pixel n : {Pixel{px + 1, py}, Pixel{px - 1, py}, Pixel{px, py + 1}, Pixel{px, py - 1}}) {
      // This must come before the call to at, which does no bounds check of its own: column -1
      // would end up in the row above.
      if (n.first < 0 || n.first >= g.width || n.second < 0 || n.second >= g.height) continue;
      if (at(n.first, n.second) == colour) continue;
      at(n.first, n.second) = colour;
      queue.push_back(n);
    }
  }
  return pixels;
}

// Reports how many pixels differ and where the first one is.
void ExpectScreenEquals(const std::vector<std::uint8_t>& expected) {
  const ModeGeometry& g = CurrentGeometry();
  std::span<std::uint8_t> actual = ScreenPixels();
  // ASSERT leaves this helper when the sizes differ, before the loop could index past the shorter
  // of the two.
  ASSERT_EQ(actual.size(), expected.size());
  std::size_t differing = 0, first = 0;
  // The count goes up only for a pixel that differs, and its old value is 0 just once, so first
  // keeps the earliest difference.
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (actual[i] != expected[i] && differing++ == 0) first = i;
  // The index is turned back into x by the remainder and y by the quotient of the width. The int
  // conversions make the pixels print as numbers, as a std::uint8_t would come out as a character.
  EXPECT_EQ(differing, 0u) << "first at (" << first % g.width << "," << first / g.width << "): " << int(actual[first])
                           << " instead of " << int(expected[first]);
}

// ScreenPixels gives a view of the live screen, so a snapshot that is to survive the next drawing
// call has to be copied.
std::vector<std::uint8_t> CopyOfScreen() { return {ScreenPixels().begin(), ScreenPixels().end()}; }

TEST_F(DrawingTest, FillStopsOnlyAtItsOwnColour) {
  // A box outline in colour 4, crossed inside by a line of colour 2 and holding a
  // filled box of colour 9: neither stops a fill in colour 4.
  auto drawFixture = [](bool withGap) {
    SetScreenMode(13);
    DrawLine(10, 10, 40, 30, 4, LineShape::Box);
    DrawLine(11, 20, 39, 20, 2, LineShape::Line);
    DrawLine(20, 12, 25, 28, 9, LineShape::FilledBox);
    DrawLine(60, 60, 70, 70, 5, LineShape::FilledBox);
    // One pixel of the right-hand side goes back to the background, which is enough for a fill to
    // pass in either direction.
    if (withGap) PlotPoint(40, 25, 0);
  };
  struct Row {
    const char* what;
    bool withGap;
    float x, y;
    int colour;
    bool spreadsEverywhere;  // otherwise exactly the box and its inside become 4
    bool changesNothing;
  };
  // In a closed box all 31 by 21 pixels end up as 4, including the crossing line and the inner
  // box. Through the gap the whole screen becomes 4, even the separate box of colour 5, because no
  // colour but 4 stops this fill. A start on the border colour is already 4 and changes nothing.
  const Row rows[] = {
      {"inside the closed box", false, 15, 15, 4, false, false},
      {"on the crossing line", false, 30, 20, 4, false, false},
      {"on the inner filled box", false, 22, 22, 4, false, false},
      {"through the gap", true, 15, 15, 4, true, false},
      {"outside, through the gap", true, 100, 100, 4, true, false},
      {"on the border colour", false, 10, 10, 4, false, true},
      {"off the screen", false, -1, 15, 4, false, true},
      {"colour 260 is colour 4", false, 15, 15, 260, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    drawFixture(row.withGap);
    std::vector<std::uint8_t> expected = CopyOfScreen();
    const int width = CurrentGeometry().width;
    for (int y = 0; y < CurrentGeometry().height; ++y)
      for (int x = 0; x < width; ++x) {
        bool inBox = x >= 10 && x <= 40 && y >= 10 && y <= 30;
        if (row.changesNothing) continue;
        if (row.spreadsEverywhere || inBox) expected[static_cast<std::size_t>(y) * width + x] = 4;
      }
    // Read after the fixture is drawn, since its lines, boxes and points count as screen changes
    // too.
    std::uint64_t before = ScreenVersion();
    FloodFill(row.x, row.y, row.colour);
    ExpectScreenEquals(expected);
    if (row.changesNothing) {
      EXPECT_EQ(ScreenVersion(), before);
    }
  }
}

TEST_F(DrawingTest, FillDoesNotPassDiagonalSteps) {
  // A diamond of diagonal lines touches itself only corner to corner; a
  // 4-connected fill stays inside.
  SetScreenMode(12);
  // Along these walls each pixel meets the next only at a corner. A fill that also stepped
  // diagonally would slip between them and reach the points just outside the left and upper tips,
  // (49,100) and (100,49), which are checked below to be still 0.
  DrawLine(100, 50, 150, 100, 3, LineShape::Line);
  DrawLine(150, 100, 100, 150, 3, LineShape::Line);
  DrawLine(100, 150, 50, 100, 3, LineShape::Line);
  DrawLine(50, 100, 100, 50, 3, LineShape::Line);
  std::vector<std::uint8_t> expected = ReferenceFill(100, 100, 3);
  FloodFill(100, 100, 3);
  ExpectScreenEquals(expected);
  EXPECT_EQ(PixelAt(49, 100), 0);
  EXPECT_EQ(PixelAt(100, 49), 0);
  EXPECT_EQ(PixelAt(99, 99), 3);
}

TEST_F(DrawingTest, FillsOnASeededClutterMatchABreadthFirstFill) {
  std::mt19937 random(77);
  auto pick = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<std::uint32_t>(high - low + 1));
  };
  // The generator is not seeded again for the second mode, so the two modes get different clutter
  // from one sequence.
  for (int mode : {12, 13}) {
    SetScreenMode(mode);
    const int width = CurrentGeometry().width, height = CurrentGeometry().height;
    for (int i = 0; i < 150; ++i) {
      int colour = pick(1, 6);
      float x1 = static_cast<float>(pick(-20, width + 20)), y1 = static_cast<float>(pick(-20, height + 20));
      float x2 = static_cast<float>(pick(-20, width + 20)), y2 = static_cast<float>(pick(-20, height + 20));
      // Lines, box outlines, circles and small filled boxes take turns. Many start or end up to 20
      // pixels off the screen, which leaves areas bounded partly by a shape and partly by the
      // screen edge.
      switch (i % 4) {
        case 0: DrawLine(x1, y1, x2, y2, colour, LineShape::Line); break;
        case 1: DrawLine(x1, y1, x2, y2, colour, LineShape::Box); break;
        case 2: DrawCircle(x1, y1, static_cast<float>(pick(0, 120)), colour); break;
        default: DrawLine(x1, y1, x1 + 8, y1 + 5, colour, LineShape::FilledBox); break;
      }
    }
    // The screen is not redrawn between fills, so each one starts from what the previous ones
    // left, and areas merge as colours spread. Colour 0 is among the choices, which makes the
    // background act as the border.
    for (int i = 0; i < 20; ++i) {
      int x = pick(0, width - 1), y = pick(0, height - 1), colour = pick(0, 6);
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " fill " << i << " at " << x << "," << y << " colour "
                                        << colour);
      // Taken before FloodFill changes the screen. The colours 0 to 6 are stored unchanged in both
      // modes, so the reference can use the same number that is passed to the fill.
      std::vector<std::uint8_t> expected = ReferenceFill(x, y, static_cast<std::uint8_t>(colour));
      FloodFill(static_cast<float>(x), static_cast<float>(y), colour);
      ExpectScreenEquals(expected);
      if (HasFailure()) return;
    }
  }
}

TEST_F(DrawingTest, FillFollowsAWindingCorridorOverTheWholeScreen) {
  // Walls in every other column, open alternately at the bottom and the top, make
  // one corridor through all of the 640x480 screen: the deepest case a recursive
  // fill could meet. A second layout winds through rows as well.
  for (bool alsoRows : {false, true}) {
    SCOPED_TRACE(alsoRows ? "columns and rows" : "columns");
    SetScreenMode(12);
    // The wall at x = 1 covers rows 0 to 478 and is open at row 479; the one at x = 3 covers rows
    // 1 to 479 and is open at row 0. From (0,0) the fill has to go down column 0, up column 2,
    // down column 4 and so on. The walls have the fill colour, 1, and therefore stop it.
    for (int x = 1; x < 640; x += 2) {
      bool openAtBottom = (x / 2) % 2 == 0;
      DrawLine(static_cast<float>(x), openAtBottom ? 0.0f : 1.0f, static_cast<float>(x), openAtBottom ? 478.0f : 479.0f,
               1, LineShape::Line);
    }
    // These rows have colour 2, which does not stop a fill in colour 1. They also overwrite the
    // wall pixels they cross, so up to column 600 every fourth row opens a way through the walls,
    // while the columns beyond keep the single winding path.
    if (alsoRows)
      for (int y = 3; y < 480; y += 4)
        DrawLine(0, static_cast<float>(y), 600, static_cast<float>(y), 2, LineShape::Line);
    std::vector<std::uint8_t> expected = ReferenceFill(0, 0, 1);
    FloodFill(0, 0, 1);
    ExpectScreenEquals(expected);
  }
  // And the plain case: an empty screen fills completely.
  SetScreenMode(12);
  FloodFill(320, 240, 7);
  std::size_t wrong = 0;
  for (std::uint8_t pixel : ScreenPixels()) wrong += pixel != 7;
  EXPECT_EQ(wrong, 0u);
}

TEST_F(DrawingTest, FillTakesBorderAndFillColourAsDrawn) {
  struct Row {
    const char* what;
    int mode;
    int backgroundColour;  // of the whole screen
    int borderColour;      // of the box outline
    int fillColour;        // as passed to the fill
    int expectedInside;
  };
  // The fill has to use the reduced colour both for painting and for recognising the border. In
  // mode 13 the value 256 is stored as 0; compared unreduced, it would match no pixel and the
  // border of 0 would not hold.
  const Row rows[] = {
      {"mode 13 colour 256 is 0, bounded by 0", 13, 3, 0, 256, 0},
      {"mode 12 colour 20 is 15, bounded by 15", 12, 0, 15, 20, 15},
      {"mode 12 colour -1 is 15", 12, 2, 15, -1, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetScreenMode(row.mode);
    // A new screen is all 0, so a filled box reaching past every edge gives it the row's
    // background. It has to come before the outline, which it would otherwise cover.
    DrawLine(-1, -1, 1000, 1000, row.backgroundColour, LineShape::FilledBox);
    DrawLine(10, 10, 30, 20, row.borderColour, LineShape::Box);
    FloodFill(20, 15, row.fillColour);
    EXPECT_EQ(PixelAt(20, 15), row.expectedInside);
    // The two opposite inner corners show that the fill reached the whole inside, and (31,15), the
    // first pixel to the right of the border, that it did not pass it.
    EXPECT_EQ(PixelAt(11, 11), row.expectedInside);
    EXPECT_EQ(PixelAt(29, 19), row.expectedInside);
    EXPECT_EQ(PixelAt(5, 5), row.backgroundColour) << "the fill left the box";
    EXPECT_EQ(PixelAt(31, 15), row.backgroundColour) << "the fill left the box";
  }
}

}  // namespace
}  // namespace pxm
