// The flood fill: a scanline fill over an explicit stack of spans.
//
// The border colour is the fill colour itself, so a pixel is still to be filled
// exactly when it differs from that colour, and filling it marks it as done; no
// separate record of visited pixels is needed.
//
// Each stack entry names a row to scan and a run of columns that is already filled
// in the neighbouring row it was found from (one row up or down). Scanning the row
// under that run finds every maximal run of fillable pixels touching it; each run
// is filled with one memset and pushed to be continued in the same direction. Where
// a run sticks out past either end of the run it came from, the part of the old row
// beside the overhang has not been looked at yet, so it is pushed going back. Every
// pixel is filled once and the stack lives on the heap, so even a maze covering the
// whole 640x480 screen cannot overflow anything.
#include <cstdint>
#include <cstring>
#include <vector>

#include "services/draw_target.h"
#include "services/drawing.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {
namespace {

struct Span {
  int row;   // the row to scan
  int left;  // the run already filled in row - direction
  int right;
  int direction;  // +1 going down, -1 going up
};

class SpanFiller {
 public:
  SpanFiller(const DrawTarget& target, std::vector<Span>& stack) : target_(target), stack_(stack) {}

  void Fill(int x, int y) {
    int left = RunStart(x, y);
    int right = RunEnd(x, y);
    FillRun(left, right, y);
    Push(y + 1, left, right, +1);
    Push(y - 1, left, right, -1);
    while (!stack_.empty()) {
      Span span = stack_.back();
      stack_.pop_back();
      ScanRow(span);
    }
  }

 private:
  bool Fillable(int x, int y) const { return *target_.At(x, y) != target_.colour; }

  // The leftmost fillable column of the run through the fillable pixel (x, y).
  int RunStart(int x, int y) const {
    const std::uint8_t* row = target_.At(0, y);
    while (x > 0 && row[x - 1] != target_.colour) --x;
    return x;
  }

  // The rightmost fillable column of the run through the fillable pixel (x, y).
  int RunEnd(int x, int y) const {
    const std::uint8_t* row = target_.At(0, y);
    const void* border = std::memchr(row + x, target_.colour, static_cast<std::size_t>(target_.width - x));
    return border ? static_cast<int>(static_cast<const std::uint8_t*>(border) - row) - 1 : target_.width - 1;
  }

  void FillRun(int left, int right, int y) {
    std::memset(target_.At(left, y), target_.colour, static_cast<std::size_t>(right - left + 1));
  }

  void Push(int row, int left, int right, int direction) {
    if (row >= 0 && row < target_.height) stack_.push_back(Span{row, left, right, direction});
  }

  void ScanRow(const Span& span) {
    const int y = span.row;
    int x = span.left;
    while (x <= span.right) {
      if (!Fillable(x, y)) {
        ++x;
        continue;
      }
      int left = x == span.left ? RunStart(x, y) : x;
      int right = RunEnd(x, y);
      FillRun(left, right, y);
      Push(y + span.direction, left, right, span.direction);
      if (left < span.left) Push(y - span.direction, left, span.left - 1, -span.direction);
      if (right > span.right) Push(y - span.direction, span.right + 1, right, -span.direction);
      x = right + 2;  // right + 1 is the border pixel that ended the run
    }
  }

  const DrawTarget& target_;
  std::vector<Span>& stack_;
};

}  // namespace

void FloodFill(float x, float y, int colour) {
  int px = RoundToInteger(x);
  int py = RoundToInteger(y);
  DrawTarget target = GraphicsTarget(colour);
  if (!target.Contains(px, py) || *target.At(px, py) == target.colour) return;

  // Kept between fills so that replaying many fills does not allocate each time.
  static std::vector<Span> stack;
  stack.clear();
  SpanFiller(target, stack).Fill(px, py);
  MarkScreenChanged();
}

}  // namespace pxm
