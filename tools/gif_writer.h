// Animated GIF files of indexed frames through giflib: one palette for the whole
// animation, each frame a rectangle of pixels laid over the frames before it,
// with its own delay, looping for ever.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

#include "services/screen.h"

namespace pxm {

class GifAnimation {
 public:
  GifAnimation() = default;
  ~GifAnimation();
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // Starts the animation in an open file: the logical screen's size and the
  // first colourCount colours of the palette (16 or 256).
  bool Begin(std::FILE* file, int width, int height, const std::array<Rgb, 256>& palette, int colourCount);
  // One frame: a rectangle of the screen, row by row, shown for delay hundredths
  // of a second; the pixels outside it stay as the frames before left them.
  bool AddFrame(int left, int top, int width, int height, std::span<const std::uint8_t> pixels, int delayCs);
  // Writes the trailer; false when any write failed.
  bool End();

 private:
  void* gif_ = nullptr;  // GifFileType, kept out of the header
  int width_ = 0;
  int height_ = 0;
};

}  // namespace pxm
