/*
 * Works out where a frame goes in the window and paints its pixels. PlacePicture picks the size
 * and target rectangle; PaintPicture fills a surface of that size, reading the scale back from its
 * width. For a smooth fit the picture is still made at scale 1 and only the target shrinks.
 */
#include "display/window/scaled_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pxm {

PicturePlace PlacePicture(const Frame& frame, int windowWidth, int windowHeight) {
  const int wholeScale = std::min(windowWidth / frame.width, windowHeight / frame.shownHeight);
  const bool smooth = wholeScale < 1;
  const ShownSize size = ShownSizeAt(frame, smooth ? 1 : wholeScale);
  SDL_Rect target{0, 0, size.width, size.height};
  if (smooth) {
    // Below scale 1 no whole pixels fit: the largest 4:3 rectangle, smoothed.
    if (windowWidth * size.height > windowHeight * size.width) {
      // The window is wider than the picture's shape, so height limits: 640x480 in 600x300 gives
      // 400x300, with x at 100.
      target.h = windowHeight;
      target.w = windowHeight * size.width / size.height;
    } else {
      target.w = windowWidth;
      target.h = windowWidth * size.height / size.width;
    }
  }
  target.x = (windowWidth - target.w) / 2;
  target.y = (windowHeight - target.h) / 2;
  return {size, target, smooth};
}

void PaintPicture(const Frame& frame, SDL_Surface& picture) {
  std::array<Uint32, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb& c = (*frame.palette)[i];
    colours[i] = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
  }
  const int scale = picture.w / frame.width;
  // The rows of the stretch are the PNG writer's (SourceRow), each made once.
  auto* first = static_cast<std::uint8_t*>(picture.pixels);
  // No source row is -1, so row 0 is always painted and the copy below never reads before the
  // surface.
  int madeRow = -1;
  for (int y = 0; y < picture.h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(first + static_cast<std::ptrdiff_t>(y) * picture.pitch);
    const int sourceRow = SourceRow(frame, y, picture.h);
    if (sourceRow == madeRow) {
      // Copies only the visible pixels, as pitch may include padding.
      std::memcpy(row, first + static_cast<std::ptrdiff_t>(y - 1) * picture.pitch,
                  static_cast<std::size_t>(picture.w) * sizeof(Uint32));
      continue;
    }
    const std::uint8_t* source = frame.pixels.data() + static_cast<std::size_t>(sourceRow) * frame.width;
    for (int x = 0; x < frame.width; ++x) std::fill_n(row + x * scale, scale, colours[source[x]]);
    madeRow = sourceRow;
  }
}

}  // namespace pxm
