#include "services/frame.h"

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
  return frame;
}

bool FrameComplete(const Frame& frame) {
  return frame.width > 0 && frame.height > 0 && frame.shownHeight > 0 && frame.palette != nullptr &&
         frame.pixels.size() >= static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
}

}  // namespace pxm
