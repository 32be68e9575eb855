// A frame is what the screen hands a presenter: indexed pixels, their palette and
// the mode they belong to. A VGA monitor shows every mode at 4:3, so 640x400 and
// 320x200 are not square-pixel pictures: the frame carries the height its
// picture fills on the monitor at its own width, and the one stretch below turns
// it into whole pixels for the window and the PNG files alike.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "services/screen.h"

namespace pxm {

// Where the next typed character goes, in frame pixels: the bottom rows of the
// text cursor's cell, in the text colour. A presenter may show it while the
// program waits for typed input; it is never part of the pixels.
struct TextCursorBar {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::uint8_t colour = 0;
};

struct Frame {
  int mode = 0;  // 0, 12 or 13
  int width = 0;
  int height = 0;
  int shownHeight = 0;                   // rows at 4:3 for the width (ModeGeometry)
  std::span<const std::uint8_t> pixels;  // width x height palette indices
  const std::array<Rgb, 256>* palette = nullptr;
  std::uint64_t version = 0;  // changes whenever the pixels change
  TextCursorBar textCursor;
};

// The frame of the current screen.
Frame CurrentFrame();
// Hands the frame of the current screen to the display in use (if one is), which
// shows it or takes the snapshots due. The keyboard calls it whenever the program
// turns to the display for a key or a pause.
void PresentScreen();

// True when the frame's pixels and palette are all there.
bool FrameComplete(const Frame& frame);

struct ShownSize {
  int width;
  int height;
};

// The frame as a monitor shows it with every pixel `scale` wide (scale >= 1): the
// width times the scale and the 4:3 height times the scale.
inline ShownSize ShownSizeAt(const Frame& frame, int scale) { return {frame.width * scale, frame.shownHeight * scale}; }

// The frame's own size, pixel for pixel, as the snapshots take it.
constexpr int kNativeSize = 0;

// The size of an output at scale: the frame's own size for kNativeSize, else as
// a monitor shows it (ShownSizeAt).
inline ShownSize OutputSize(const Frame& frame, int scale) {
  if (scale == kNativeSize) return {frame.width, frame.height};
  return ShownSizeAt(frame, scale);
}

// The frame row that an output row of a stretch to outputHeight rows shows. Rows
// are repeated, never blended, so every output pixel is one of the frame's.
inline int SourceRow(const Frame& frame, int outputRow, int outputHeight) {
  return static_cast<int>(static_cast<long>(outputRow) * frame.height / outputHeight);
}

}  // namespace pxm
