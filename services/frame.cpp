#include "services/frame.h"

#include "services/display_backend.h"

namespace pxm {

Frame CurrentFrame() {
  const ModeGeometry& geometry = CurrentGeometry();
  Frame frame;
  frame.mode = geometry.mode;
  frame.width = geometry.width;
  frame.height = geometry.height;
  frame.shownHeight = geometry.shownHeight;
  frame.pixels = ScreenPixels();
  frame.palette = &ScreenPalette();
  frame.version = ScreenVersion();
  // Two pixel rows of a 16-row cell, one of an 8-row cell. In the 16-colour
  // modes a text colour above 15 (mode 0's blinking ones) shows as its low bits.
  TextCursorBar& bar = frame.textCursor;
  bar.height = geometry.cellHeight >= 16 ? 2 : 1;
  bar.width = geometry.cellWidth;
  bar.x = (TextCursorColumn() - 1) * geometry.cellWidth;
  bar.y = TextCursorRow() * geometry.cellHeight - bar.height;
  bar.colour = static_cast<std::uint8_t>(ForegroundColour() & (geometry.colourCount == 16 ? 0x0F : 0xFF));
  return frame;
}

void PresentScreen() {
  if (HasDisplay()) Display().Present(CurrentFrame());
}

bool FrameComplete(const Frame& frame) {
  return frame.width > 0 && frame.height > 0 && frame.shownHeight > 0 && frame.palette != nullptr &&
         frame.pixels.size() >= static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
}

}  // namespace pxm
